# The window program on a private X server roomier than the main window's
# design, and the main window in this process driven through the X server's
# test extension against the loopback server.
add_dependencies(${target_name} vostrelind-installer)
target_compile_definitions(${target_name} PRIVATE VLD_INSTALLER_EXECUTABLE="$<TARGET_FILE:vostrelind-installer>")
target_link_libraries(${target_name} PRIVATE vld_sdk_gtk X11 Xtst)
set_target_properties(${target_name} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/run-under-xvfb.sh;VLD_XVFB_SCREEN=1600x1000x24")
# Programs with another version stamp, the small release of the loopback
# server, and synthetic input.
target_sources(${target_name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/installer/linux/ProgramCopies.cpp
  ${VLD_INSTALLER_TEST_FIXTURES}
  ${CMAKE_SOURCE_DIR}/tests/installer/support/DemoRelease.cpp
  ${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/XTestInput.cpp)
# The desktop clipboard as xclip reads it.
target_sources(${target_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/ClipboardPeer.cpp)
