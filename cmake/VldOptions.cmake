# Compiler settings shared by every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(VLD_WERROR)
  add_compile_options(-Werror)
endif()
if(VLD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_definitions(VLD_VERSION_TEXT="${PROJECT_VERSION}")
# Boost's own JSON reader still uses the global bind placeholders; without
# this every file that includes it prints Boost's deprecation message.
add_compile_definitions(BOOST_BIND_GLOBAL_PLACEHOLDERS)
option(VLD_THREAD_SANITIZE "Build with ThreadSanitizer (a build of its own: not with VLD_SANITIZE)" OFF)
if(VLD_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
