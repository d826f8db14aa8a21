# Compiles every file under resources/, and the font files taken from the
# system's font packages, into the sdk library as one table of named byte
# arrays (sdk/src/common/ui/Resource.h looks names up in it).
#
#   vld_add_resources(<target> FOLDER <dir> [FILES <resource name> <path>...])

set(VLD_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VldEmbedResources.cmake)

function(vld_add_resources target)
  cmake_parse_arguments(RES "" "FOLDER" "FILES" ${ARGN})
  file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${RES_FOLDER}/*)
  set(entries "")
  set(inputs "")
  foreach(path ${folder_files})
    file(RELATIVE_PATH name ${RES_FOLDER} ${path})
    list(APPEND entries "${name}=${path}")
    list(APPEND inputs ${path})
  endforeach()
  list(LENGTH RES_FILES file_args)
  if(file_args GREATER 0)
    math(EXPR last "${file_args} - 1")
    foreach(index RANGE 0 ${last} 2)
      math(EXPR path_index "${index} + 1")
      list(GET RES_FILES ${index} name)
      list(GET RES_FILES ${path_index} path)
      if(NOT EXISTS ${path})
        message(FATAL_ERROR "Resource ${name}: ${path} is missing (see scripts/deps.txt)")
      endif()
      list(APPEND entries "${name}=${path}")
      list(APPEND inputs ${path})
    endforeach()
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.txt)
  string(REPLACE ";" "\n" list_text "${entries}")
  file(GENERATE OUTPUT ${list_file} CONTENT "${list_text}\n")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DOUTPUT=${generated} -P ${VLD_RESOURCE_SCRIPT}
    DEPENDS ${inputs} ${list_file} ${VLD_RESOURCE_SCRIPT}
    COMMENT "Embedding resources into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
