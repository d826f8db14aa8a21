# Tests of the whole executable, started as a child process.
add_dependencies(${target_name} vostrelind-installer)
target_compile_definitions(${target_name} PRIVATE VLD_INSTALLER_EXECUTABLE="$<TARGET_FILE:vostrelind-installer>")
