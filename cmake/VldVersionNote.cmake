# Writes the product version, name and id into an executable as an ELF note,
# which readVersionInfoStrings reads back (sdk/src/common/system/ElfVersionNote.h).
# The version is always the project's own, so it is set in one place: project().
#
#   vld_add_version_note(<target> PRODUCT_NAME <text> PRODUCT_ID <text>)

set(VLD_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in)

function(vld_add_version_note target)
  cmake_parse_arguments(NOTE "" "PRODUCT_NAME;PRODUCT_ID" "" ${ARGN})
  if(NOT NOTE_PRODUCT_NAME OR NOT NOTE_PRODUCT_ID)
    message(FATAL_ERROR "vld_add_version_note(${target}) needs PRODUCT_NAME and PRODUCT_ID")
  endif()
  math(EXPR VLD_NOTE_VERSION
    "${Vostrelind_VERSION_MAJOR} * 65536 + (${Vostrelind_VERSION_MINOR} % 256) * 256 + (${Vostrelind_VERSION_PATCH} % 256)")
  # The texts become assembler strings.
  foreach(text NAME ID)
    string(REPLACE "\\" "\\\\" escaped "${NOTE_PRODUCT_${text}}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    set(VLD_NOTE_PRODUCT_${text} "${escaped}")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp)
  configure_file(${VLD_VERSION_NOTE_TEMPLATE} ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
endfunction()
