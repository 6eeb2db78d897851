# corvane_add_translations(<name> SOURCES <files...>)
#
# The translatable texts of <files> in catalogues per language, <folder>/translations/<name>_<lang>.ts
# for every language of CORVANE_LANGUAGES: the build brings each catalogue up to date with the
# sources (lupdate: a new or changed text shows up there, unfinished, for its translator) and
# compiles it (lrelease) into bin/translations/, where the host looks for the user's language.
# The target <name>Translations builds them; they install into CORVANE_INSTALL_TRANSLATIONSDIR
# (cmake/CorvaneInstallLayout.cmake), and the global property CORVANE_TRANSLATION_TARGETS lists
# every such target.
set(CORVANE_LANGUAGES de)

function(corvane_add_translations name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(ts_files "")
  foreach(language IN LISTS CORVANE_LANGUAGES)
    list(APPEND ts_files ${CMAKE_CURRENT_SOURCE_DIR}/translations/${name}_${language}.ts)
  endforeach()
  set_source_files_properties(${ts_files} PROPERTIES OUTPUT_LOCATION ${CMAKE_BINARY_DIR}/bin/translations)
  qt5_create_translation(qm_files ${ARG_SOURCES} ${ts_files} OPTIONS -no-obsolete -locations none)
  add_custom_target(${name}Translations ALL DEPENDS ${qm_files})
  install(FILES ${qm_files} DESTINATION ${CORVANE_INSTALL_TRANSLATIONSDIR})
  set_property(GLOBAL APPEND PROPERTY CORVANE_TRANSLATION_TARGETS ${name}Translations)
endfunction()
