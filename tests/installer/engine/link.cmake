target_sources(${target_name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/installer/common/PackageFixtures.cpp
  ${CMAKE_SOURCE_DIR}/tests/sdk/common/system/VersionFixtures.cpp)
