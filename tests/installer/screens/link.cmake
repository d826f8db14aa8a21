target_sources(${target_name} PRIVATE ${VLD_INSTALLER_TEST_FIXTURES})
