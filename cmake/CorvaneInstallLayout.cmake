# Where `cmake --install` (and the Debian package) puts each part of the product, relative to the
# install prefix. The host and its libraries keep folders of their own under lib/, so that the
# stand-ins of the host's libraries never sit among the system's libraries.
#
#   bin/                                 nolvek-host, corvane-cloudsim
#   lib/nolvek-host/                     the host's libraries and the cloud client
#   lib/nolvek-host/plugins/             libCorvaneDevicePlugin.so
#   share/nolvek-host/translations/      the compiled catalogues (.qm)
#   share/nolvek-host/demo/              the demo scenario and script
#   share/doc/corvane-device-plugin/     README.md and docs/
#
# Everything installed finds the rest through run paths relative to itself ($ORIGIN), and the host
# finds its plug-in and catalogues relative to its executable (host/app/InstallLayout.h), so the
# installed tree can be moved as a whole.
set(CORVANE_INSTALL_BINDIR bin)
set(CORVANE_INSTALL_LIBDIR lib/nolvek-host)
set(CORVANE_INSTALL_PLUGINDIR ${CORVANE_INSTALL_LIBDIR}/plugins)
set(CORVANE_INSTALL_DATADIR share/nolvek-host)
set(CORVANE_INSTALL_TRANSLATIONSDIR ${CORVANE_INSTALL_DATADIR}/translations)
set(CORVANE_INSTALL_DEMODIR ${CORVANE_INSTALL_DATADIR}/demo)
set(CORVANE_INSTALL_DOCDIR share/doc/corvane-device-plugin)

# corvane_install_relative(<variable> <from> <to>): the path from one install folder to another.
function(corvane_install_relative variable from to)
  file(RELATIVE_PATH relative /${from} /${to})
  string(REGEX REPLACE "/$" "" relative "${relative}")
  if(relative STREQUAL "")
    set(relative .)
  endif()
  set(${variable} ${relative} PARENT_SCOPE)
endfunction()
