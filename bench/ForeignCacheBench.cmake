# Runs of the program as other accounts, with the tests' process helpers and a
# loopback server; the scratch root is the benchmark's own.
target_sources(${bench_name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/support/ScriptedHttpServer.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/TemporaryRoot.cpp)
