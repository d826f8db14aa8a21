# Installer fixtures, and the golden images of the screens beside the tests;
# a rendering that differs is kept in the build tree for inspection.
target_sources(${target_name} PRIVATE
  ${VLD_INSTALLER_TEST_FIXTURES}
  ${CMAKE_SOURCE_DIR}/tests/installer/support/DemoRelease.cpp
  ${CMAKE_SOURCE_DIR}/tests/sdk/common/ui/GoldenImage.cpp)
target_compile_definitions(${target_name} PRIVATE
  VLD_UI_GOLDEN_DIR="${folder}/golden"
  VLD_UI_GOLDEN_OUTPUT_DIR="${CMAKE_BINARY_DIR}/tests/golden-output")
