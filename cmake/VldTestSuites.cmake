# Registers each GoogleTest suite of a test program as one CTest test.
#
# One process per test would start the sanitized programs some 1,300 times,
# and starting one costs about half a second of processor time; one process
# per suite keeps the suites running in parallel at a fifth of that cost.
# Like gtest_discover_tests, the suites are listed when the program is built,
# so adding a test needs no new CMake run.
#
#   vld_add_test_suites(<target> TIMEOUT <seconds>)

set(VLD_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VldListTestSuites.cmake)

function(vld_add_test_suites target)
  cmake_parse_arguments(SUITES "" "TIMEOUT" "" ${ARGN})
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator "")
  endif()
  # A list would split into several arguments of the command.
  list(JOIN emulator "|" emulator)
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "EMULATOR=${emulator}"
      -D "WORKING_FOLDER=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TIMEOUT=${SUITES_TIMEOUT}"
      -D "OUTPUT=${listed}"
      -P ${VLD_LIST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${listed}\")\n"
    "  include(\"${listed}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
