# Writes the product version, name and id into an executable as an ELF note,
# which readVersionInfoStrings reads back (sdk/src/common/system/ElfVersionNote.h).
# The version is the project's own, set in one place: project(). Only a test
# build gives another one, to make two builds that differ in their version.
#
#   vld_add_version_note(<target> PRODUCT_NAME <text> PRODUCT_ID <text> [VERSION <major.minor.patch>])

set(VLD_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in)

function(vld_add_version_note target)
  cmake_parse_arguments(NOTE "" "PRODUCT_NAME;PRODUCT_ID;VERSION" "" ${ARGN})
  if(NOT NOTE_PRODUCT_NAME OR NOT NOTE_PRODUCT_ID)
    message(FATAL_ERROR "vld_add_version_note(${target}) needs PRODUCT_NAME and PRODUCT_ID")
  endif()
  if(NOTE_VERSION)
    if(NOT NOTE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
      message(FATAL_ERROR "vld_add_version_note(${target}): VERSION must be major.minor.patch")
    endif()
    set(note_major ${CMAKE_MATCH_1})
    set(note_minor ${CMAKE_MATCH_2})
    set(note_patch ${CMAKE_MATCH_3})
  else()
    set(note_major ${Vostrelind_VERSION_MAJOR})
    set(note_minor ${Vostrelind_VERSION_MINOR})
    set(note_patch ${Vostrelind_VERSION_PATCH})
  endif()
  math(EXPR VLD_NOTE_VERSION "${note_major} * 65536 + (${note_minor} % 256) * 256 + (${note_patch} % 256)")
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
