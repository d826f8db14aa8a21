# The settings screen in a real window on a private X server, driven by the
# X test extension as a user would drive it.
target_link_libraries(${target_name} PRIVATE vld_sdk_gtk X11 Xtst)
target_sources(${target_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/XTestInput.cpp)
set_target_properties(${target_name} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/sdk/linux/ui/run-under-xvfb.sh")
