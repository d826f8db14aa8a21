find_package(OpenSSL REQUIRED)
# The end-to-end test checks what nginx served by its SHA-256.
target_link_libraries(${target_name} PRIVATE OpenSSL::Crypto)
target_sources(${target_name} PRIVATE ${VLD_INSTALLER_TEST_FIXTURES})
