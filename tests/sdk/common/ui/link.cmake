# The reference images of the golden-image tests live beside the tests.
target_compile_definitions(${target_name} PRIVATE VLD_UI_GOLDEN_DIR="${folder}/golden")
