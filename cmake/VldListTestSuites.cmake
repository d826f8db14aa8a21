# Run as a script after a test program is built: lists its suites and writes
# OUTPUT, which adds one CTest test per suite. EMULATOR is the program's
# launcher with "|" between its words (empty for none).
string(REPLACE "|" ";" emulator_words "${EMULATOR}")
set(emulator "")
foreach(word IN LISTS emulator_words)
  string(APPEND emulator "[==[${word}]==] ")
endforeach()
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_FOLDER}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${PROGRAM} (${result}):\n${errors}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suites start in the first column; parameterised ones carry a comment after their name.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] ${emulator}[==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_FOLDER}]==] TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
