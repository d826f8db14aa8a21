# The window program on a private X server.
add_dependencies(${target_name} vostrelind-installer)
target_compile_definitions(${target_name} PRIVATE VLD_INSTALLER_EXECUTABLE="$<TARGET_FILE:vostrelind-installer>")
target_link_libraries(${target_name} PRIVATE X11 Xtst)
set_target_properties(${target_name} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/run-under-xvfb.sh")
# Programs with another version stamp, and the small release the start-up loads.
target_sources(${target_name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/installer/linux/ProgramCopies.cpp
  ${VLD_INSTALLER_TEST_FIXTURES}
  ${CMAKE_SOURCE_DIR}/tests/installer/support/DemoRelease.cpp)
