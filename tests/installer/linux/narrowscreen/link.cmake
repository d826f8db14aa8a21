# The main window in this process on a private X server narrower than the
# window's design, driven through the X server's test extension against the
# loopback server.
target_link_libraries(${target_name} PRIVATE vld_sdk_gtk X11 Xtst)
set_target_properties(${target_name} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/run-under-xvfb.sh;VLD_XVFB_SCREEN=1280x800x24")
# The small release of the loopback server, and synthetic input.
target_sources(${target_name} PRIVATE
  ${VLD_INSTALLER_TEST_FIXTURES}
  ${CMAKE_SOURCE_DIR}/tests/installer/support/DemoRelease.cpp
  ${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/XTestInput.cpp)
