# The test program carries a version note, so the version reader can be tried on a real executable.
vld_add_version_note(${target_name} PRODUCT_NAME "Vostrelind Version Test" PRODUCT_ID "version-test")
# Downloads into a folder shared with other accounts act as a user.
target_sources(${target_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/installer/support/AsNobody.cpp)
