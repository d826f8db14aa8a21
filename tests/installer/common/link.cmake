find_package(OpenSSL REQUIRED)
target_link_libraries(${target_name} PRIVATE OpenSSL::Crypto)
# The product model reads version stamps from the same small program files as the reader's own tests.
target_sources(${target_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sdk/common/system/VersionFixtures.cpp)
