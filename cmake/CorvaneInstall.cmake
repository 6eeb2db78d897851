# The install rules of the product (the layout: cmake/CorvaneInstallLayout.cmake). Included after
# every component is defined. Tests, benchmarks, fuzz targets and static libraries install nothing.
#
# CORVANE_INSTALLED_TARGETS names every target whose files are installed, so that a step that
# installs the tree (the install test) can build them first.

# cpack and the install target install what the build made: they start no build of their own,
# which would first check some 800 targets and could rebuild files that running tests are using.
# Build, then install or pack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The host's libraries and the cloud client, each finding the others beside it.
set(corvane_installed_libraries Base Sqlite3DO UiDataController NolvekGUIToolkit DeviceAccessLayer VexNetSDK
  homectrl)
set(corvane_installed_programs nolvek-host corvane-cloudsim)

corvane_install_relative(corvane_bin_to_lib ${CORVANE_INSTALL_BINDIR} ${CORVANE_INSTALL_LIBDIR})
corvane_install_relative(corvane_plugin_to_lib ${CORVANE_INSTALL_PLUGINDIR} ${CORVANE_INSTALL_LIBDIR})

set_target_properties(${corvane_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(${corvane_installed_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${corvane_bin_to_lib}")
set_target_properties(CorvaneDevicePlugin PROPERTIES INSTALL_RPATH "$ORIGIN/${corvane_plugin_to_lib}")

install(TARGETS ${corvane_installed_programs} RUNTIME DESTINATION ${CORVANE_INSTALL_BINDIR})
install(TARGETS ${corvane_installed_libraries} LIBRARY DESTINATION ${CORVANE_INSTALL_LIBDIR})
install(TARGETS CorvaneDevicePlugin LIBRARY DESTINATION ${CORVANE_INSTALL_PLUGINDIR})
# The catalogues install themselves (corvane_add_translations).

install(FILES
  ${PROJECT_SOURCE_DIR}/host/app/demo/demo-scenario.json
  ${PROJECT_SOURCE_DIR}/host/app/demo/demo.script
  DESTINATION ${CORVANE_INSTALL_DEMODIR})
# The documents keep their folders, so that the README's links to docs/ still lead somewhere.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CORVANE_INSTALL_DOCDIR})
file(GLOB corvane_documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${corvane_documents} DESTINATION ${CORVANE_INSTALL_DOCDIR}/docs)

get_property(corvane_translation_targets GLOBAL PROPERTY CORVANE_TRANSLATION_TARGETS)
set(CORVANE_INSTALLED_TARGETS ${corvane_installed_programs} ${corvane_installed_libraries} CorvaneDevicePlugin
  ${corvane_translation_targets})
