# Installs the build tree under a fresh prefix, then configures, builds and
# runs a program of its own against the installed tree: the C++ program that
# the README shows, taken from its first ```cpp block.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<scratch>
#         -DGENERATOR=<generator> -DCXX=<compiler> -P install_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(path include/quelor.h include/ql/array.hpp lib/cmake/Quelor/QuelorConfig.cmake)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "```cpp\n([^`]*)```" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "README.md shows no ```cpp program")
endif()
file(WRITE ${WORK_DIR}/program.cpp "${CMAKE_MATCH_1}")

set(consumer_build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/test/install/consumer -B ${consumer_build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
    -DPROGRAM_SOURCE=${WORK_DIR}/program.cpp)
run(${CMAKE_COMMAND} --build ${consumer_build})

set(ran 0)
foreach(lib qlcuda qlopencl)
  if(EXISTS ${consumer_build}/program_${lib})
    run(${consumer_build}/program_${lib})
    message(STATUS "program_${lib}:\n${run_output}")
    # The program linked the installed library, not the build tree's.
    run(ldd ${consumer_build}/program_${lib})
    string(FIND "${run_output}" "${prefix}/lib/lib${lib}.so" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "program_${lib} does not load the installed lib${lib}:\n${run_output}")
    endif()
    math(EXPR ran "${ran} + 1")
  endif()
endforeach()
if(ran EQUAL 0)
  message(FATAL_ERROR "no backend library was installed")
endif()
