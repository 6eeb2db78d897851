# corvane_add_qtest(<name> SOURCES <files...> [LIBS <targets...>] [ENVIRONMENT <VAR=value...>]
#                   [TIMEOUT <seconds>])
#
# One QtTest file becomes one test executable and one CTest entry of the same name. Every test
# runs with the offscreen platform; tests make their own data folder (see tests/support). Under
# the thread sanitizer every test gets the suppressions of tests/support/tsan.supp (races inside
# the uninstrumented Qt only).
#
# corvane_set_test_environment(<test> [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
#
# The same environment for a test registered with add_test (benchmark smoke runs, corpus
# replays): every CTest entry of the tree goes through it, so none runs without the suppressions.
set(CORVANE_TEST_SANITIZER_ENV "")
if(CORVANE_SANITIZE MATCHES "thread")
  set(CORVANE_TEST_SANITIZER_ENV "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp")
endif()

function(corvane_set_test_environment name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${CORVANE_TEST_SANITIZER_ENV};${ARG_ENVIRONMENT}")
endfunction()

function(corvane_add_qtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Core CorvaneTestSupport ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  corvane_set_test_environment(${name} TIMEOUT "${ARG_TIMEOUT}" ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()
