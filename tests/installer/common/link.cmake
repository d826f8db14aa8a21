find_package(OpenSSL REQUIRED)
target_link_libraries(${target_name} PRIVATE OpenSSL::Crypto)
