# The start-up benchmark also starts an empty GTK window, watches both on an X
# server of its own, and answers the program's session request on loopback.
add_executable(EmptyGtkWindow ${CMAKE_CURRENT_LIST_DIR}/reference/EmptyGtkWindow.cpp)
target_link_libraries(EmptyGtkWindow PRIVATE PkgConfig::GTK)
# Not in bench/: scripts/bench runs every program there.
set_target_properties(EmptyGtkWindow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-reference)
add_dependencies(${bench_name} EmptyGtkWindow)
target_link_libraries(${bench_name} PRIVATE X11 Xext Xdamage)
target_compile_definitions(${bench_name} PRIVATE VLD_EMPTY_WINDOW_EXECUTABLE="$<TARGET_FILE:EmptyGtkWindow>")
target_sources(${bench_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ScriptedHttpServer.cpp)
