# Embeds text files (OpenCL C sources, PTX, bitcode) into a generated C++
# source that defines one `const char NAME[]` and `const size_t NAME_len` per
# file, NAME being the file name with non-identifier characters as '_'.
# With `HEADER path` it also writes one header declaring every embedded file,
# from the same list, so that no source declares them by hand; the header is
# rewritten only when the list changes.
function(ql_embed_files out_var namespace)
  cmake_parse_arguments(PARSE_ARGV 2 embed "" "HEADER" "")
  set(generated)
  set(declarations)
  foreach(file ${embed_UNPARSED_ARGUMENTS})
    get_filename_component(abs ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} ident)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${ident}.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DNAME=${ident}
              -DNAMESPACE=${namespace} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
      DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
      COMMENT "Embedding ${name}")
    list(APPEND generated ${out})
    string(APPEND declarations "extern const char ${ident}[];\nextern const size_t ${ident}_len;\n")
  endforeach()
  if(embed_HEADER)
    file(CONFIGURE OUTPUT ${embed_HEADER} @ONLY CONTENT
      "// Written by the build: the files embedded into the library, each a NUL-terminated
// text and its length in bytes.
#pragma once

#include <cstddef>

namespace ${namespace} {
${declarations}}  // namespace ${namespace}
")
  endif()
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()

# A backend library exports its public interface alone: its sources (and the
# core's) are compiled with hidden visibility, the interface's declarations
# carry QL_API, and the link keeps every other symbol out of the dynamic
# table (src/public_exports.map). Its own calls of its exported functions
# (an entry point that calls another, the class interface calling the
# function interface) are bound to its own definitions at link time
# (-Bsymbolic-functions): with both libraries in one process they would
# otherwise reach the copies of whichever library was loaded first, which
# refuse this library's handles.
# Once loaded, a library stays loaded until the process ends (-z nodelete):
# a program that unloads it with dlclose and loads it again (a plugin host)
# gets the same library, its arrays and state intact, instead of leaving the
# threads it started (the OpenCL runtime's, the CUDA stand-in's) in code that
# is no longer mapped and its state behind with every load.
set(QL_PUBLIC_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/../src/public_exports.map)
function(ql_hidden_visibility target)
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden CUDA_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
function(ql_public_interface_only target)
  ql_hidden_visibility(${target})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${QL_PUBLIC_EXPORTS_MAP}"
    "LINKER:-Bsymbolic-functions" "LINKER:-z,nodelete")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QL_PUBLIC_EXPORTS_MAP})
endfunction()

# Builds `target` from the objects of backend library `lib` and of the core,
# with the libraries `lib` links, instead of linking the shared library: the
# backend's own tests and benchmarks call its internals, which it does not
# export. The objects are the library's, compiled once; a process still
# holds one backend.
# The entry points stay in its dynamic table, as in the library's, for the
# tests that look them up by name.
function(ql_link_backend_objects target lib)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}> $<TARGET_OBJECTS:qlcore>)
  target_link_libraries(${target} PRIVATE $<TARGET_PROPERTY:${lib},LINK_LIBRARIES>)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()
