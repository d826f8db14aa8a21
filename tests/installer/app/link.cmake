target_sources(${target_name} PRIVATE
  ${VLD_INSTALLER_TEST_FIXTURES}
  ${CMAKE_SOURCE_DIR}/tests/installer/support/DemoRelease.cpp)
