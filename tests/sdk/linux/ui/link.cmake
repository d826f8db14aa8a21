# Window tests: GTK, the X test extension for synthetic input, and a private
# X server around every run.
target_link_libraries(${target_name} PRIVATE vld_sdk_gtk X11 Xtst)
set_target_properties(${target_name} PROPERTIES CROSSCOMPILING_EMULATOR "${folder}/run-under-xvfb.sh")
