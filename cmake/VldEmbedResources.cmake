# Run as a script: reads LIST (lines "name=path") and writes OUTPUT, a C++
# source that defines vld::embeddedResources. Names are stored in upper case,
# so a lookup that folds ASCII case finds them.
file(STRINGS ${LIST} entries)
set(arrays "")
set(table "")
set(index 0)
foreach(entry ${entries})
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} name)
  math(EXPR path_start "${split} + 1")
  string(SUBSTRING "${entry}" ${path_start} -1 path)
  string(TOUPPER "${name}" stored_name)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes a line keeps the generated source readable and quick to compile.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "alignas(16) const unsigned char resource${index}[] = {\n${bytes}0};\n")
  string(APPEND table "    { \"${stored_name}\", resource${index}, ${size} },\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the files under resources/ and the embedded fonts; do not edit.
#include \"common/ui/EmbeddedResources.h\"

namespace vld {
namespace {
${arrays}
const EmbeddedResource entries[] = {
${table}};
} // namespace

const std::span<const EmbeddedResource> embeddedResources(entries);

} // namespace vld
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
