# The reference images of the golden-image tests live beside the tests; a
# rendering that differs is kept in the build tree for inspection.
target_compile_definitions(${target_name} PRIVATE
  VLD_UI_GOLDEN_DIR="${folder}/golden"
  VLD_UI_GOLDEN_OUTPUT_DIR="${CMAKE_BINARY_DIR}/tests/golden-output")
