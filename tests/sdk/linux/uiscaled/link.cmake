# The window tests' private X server, with GTK told to scale windows by two.
target_link_libraries(${target_name} PRIVATE vld_sdk_gtk X11)
set_target_properties(${target_name} PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/sdk/linux/ui/run-under-xvfb.sh;GDK_SCALE=2")
