# Installs the build tree under a fresh prefix, checks the installed
# libraries (versioned soname, no debug information, a pkg-config file each,
# the CUDA stand-in's libraries exporting none of their internals) and
# documents (the reference, under share/doc/quelor), what the package says
# of a component it does not have,
# then configures, builds and runs programs against the installed tree: the
# C++ program that the README shows, taken from its first ```cpp block (its
# configure quiet about the package's dependencies), the programs of link/
# (both libraries in one process, a program with globals named like CUDA's
# index variables), an interop program of each library built with the flags
# pkg-config gives, and the example programs, configured from examples/
# outside the tree, of which the primer runs. CI runs it on the host build
# and on a build of the examples' targets alone (scripts/example.sh
# --build-only), the README's install after the README's example.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<scratch>
#         -DGENERATOR=<generator> -DCC=<C compiler> -DCXX=<compiler> -DNM=<nm>
#         -DCUDA_INCLUDE_DIR=<the CUDA runtime's headers> -P install_test.cmake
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
foreach(path include/quelor.h include/ql/array.hpp lib/cmake/Quelor/QuelorConfig.cmake
             lib/cmake/Quelor/QuelorTargets.cmake share/doc/quelor/reference.md
             share/doc/quelor/architecture.md share/doc/quelor/README.md)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The installed reference is the interface's: it documents its functions.
file(READ ${prefix}/share/doc/quelor/reference.md reference)
if(NOT reference MATCHES "ql_matmul" OR NOT reference MATCHES "ql_release_array")
  message(FATAL_ERROR "share/doc/quelor/reference.md does not document the interface")
endif()

foreach(lib qlcuda qlopencl)
  set(file ${prefix}/lib/lib${lib}.so)
  if(NOT EXISTS ${file})
    continue()
  endif()
  run(readelf --dynamic --sections --wide ${file})
  if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[(lib${lib}\\.so\\.[0-9]+\\.[0-9]+)\\]")
    message(FATAL_ERROR "lib${lib}.so has no versioned soname:\n${run_output}")
  endif()
  set(soname_${lib} ${CMAKE_MATCH_1})
  if(run_output MATCHES "\\.debug_info")
    message(FATAL_ERROR "lib${lib}.so is installed with its debug information")
  endif()
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      pkg-config --cflags --libs ${lib})
  string(REGEX MATCH "-I([^ \n]+)" include_flag "${run_output}")
  if(NOT include_flag OR NOT EXISTS "${CMAKE_MATCH_1}/quelor.h" OR NOT run_output MATCHES "-l${lib}")
    message(FATAL_ERROR "${lib}.pc does not name the installed headers and library: ${run_output}")
  endif()
endforeach()

# The installed libraries' run paths hold no empty element either.
run(${CMAKE_COMMAND} -DDIR=${prefix}/lib -P ${SOURCE_DIR}/test/install/run_paths.cmake)

# The CUDA stand-in's libraries export the platform's functions (cuda*,
# cublas*, cusolver*, cufft*, nvvm*, the driver's cu*), the JIT's test
# controls (qljit*) and the stand-in's interface in namespace cudahost, which
# holds device code's index variables: none of the code they are built from
# (the standard library's, LLVM's or Boost's template instances, the JIT's
# namespace qljit) and no global a program could define too.
foreach(lib qlcudahost qlcudahost_cublas qlcudahost_cusolver qlcudahost_cufft qlnvvmhost)
  if(NOT EXISTS ${prefix}/lib/lib${lib}.so)
    continue()
  endif()
  run(${NM} -D --defined-only ${prefix}/lib/lib${lib}.so)
  string(REGEX MATCHALL "[^\n]+" lines "${run_output}")
  set(internals)
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${line}")
    if(NOT name MATCHES "^(cuda|cublas|cusolver|cufft|nvvm|cu[A-Z]|qljit[A-Z]|_Z(T[ISV])?NK?8cudahost)")
      list(APPEND internals ${name})
    endif()
  endforeach()
  if(internals)
    list(LENGTH internals count)
    list(JOIN internals "\n" internals)
    message(FATAL_ERROR "lib${lib}.so exports ${count} symbols beside its interface:\n${internals}")
  endif()
endforeach()

file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "```cpp\n([^`]*)```" block "${readme}")
if(NOT block)
  message(FATAL_ERROR "README.md shows no ```cpp program")
endif()
file(WRITE ${WORK_DIR}/program.cpp "${CMAKE_MATCH_1}")

# A component the package does not have is refused by name, with the two it
# has; so is a known one that this install lacks.
foreach(component qlcpu qlcuda qlopencl)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/test/install/components
      -B ${WORK_DIR}/components_${component} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
      -DCMAKE_PREFIX_PATH=${prefix}
      -DCOMPONENTS=${component}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(component STREQUAL "qlcpu" OR NOT EXISTS ${prefix}/lib/lib${component}.so)
    if(rc EQUAL 0 OR NOT err MATCHES "\"${component}\"" OR NOT err MATCHES "qlcuda"
       OR NOT err MATCHES "qlopencl")
      message(FATAL_ERROR "find_package(Quelor COMPONENTS ${component}) answered (${rc}):\n${err}")
    endif()
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "find_package(Quelor COMPONENTS ${component}) failed:\n${out}\n${err}")
  endif()
endforeach()

set(consumer_build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/test/install/consumer -B ${consumer_build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
    -DPROGRAM_SOURCE=${WORK_DIR}/program.cpp)
# find_package(Quelor) reports nothing of the dependencies it finds.
if(run_output MATCHES "[^\n]*OpenCL[^\n]*|[^\n]*Threads[^\n]*")
  message(FATAL_ERROR "find_package(Quelor) printed its dependencies' checks: ${CMAKE_MATCH_0}")
endif()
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

# The programs of link/: with both libraries in one process each library's
# entry points reach its own copies of the entry points they call, whichever
# library came first; a program's globals named like CUDA's index variables
# link beside the CUDA library.
set(link_build ${WORK_DIR}/link)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/test/install/link -B ${link_build} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${link_build})
if(EXISTS ${link_build}/cuda_globals)
  run(${link_build}/cuda_globals)
  message(STATUS "cuda_globals: ${run_output}")
endif()
foreach(program two_libraries_cuda_first two_libraries_opencl_first two_libraries_global)
  if(NOT EXISTS ${link_build}/${program})
    continue()
  endif()
  # The loading program loads the libraries in the order of its arguments.
  foreach(order "${soname_qlcuda};${soname_qlopencl}" "${soname_qlopencl};${soname_qlcuda}")
    run(${link_build}/${program} ${order} ${link_build})
    message(STATUS "${program} ${order}:\n${run_output}")
  endforeach()
endforeach()

# An interop program of each library, built with nothing but the flags
# pkg-config gives (and, for CUDA, the runtime's headers), then run.
foreach(lib qlcuda qlopencl)
  if(NOT EXISTS ${prefix}/lib/lib${lib}.so)
    continue()
  endif()
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      pkg-config --cflags --libs ${lib})
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  if(lib STREQUAL qlcuda)
    set(sources cuda_interop.c)
    list(APPEND flags -I${CUDA_INCLUDE_DIR})
  else()
    set(sources opencl_interop.c opencl_wrapper.cpp)
  endif()
  foreach(source ${sources})
    set(compiler ${CC})
    if(source MATCHES "\\.cpp$")
      set(compiler ${CXX})
    endif()
    get_filename_component(name ${source} NAME_WE)
    run(${compiler} ${SOURCE_DIR}/test/install/link/${source} -o ${WORK_DIR}/${name} ${flags}
        -Wl,-rpath,${prefix}/lib)
    run(${WORK_DIR}/${name})
    message(STATUS "${name} (pkg-config ${lib}): ${run_output}")
  endforeach()
endforeach()

# The example programs, built outside the tree against the installed package.
set(examples_build ${WORK_DIR}/examples)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${examples_build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${examples_build} -j 4)
foreach(primer primer_host primer_host_qlcuda)
  if(EXISTS ${examples_build}/unified/${primer})
    run(${examples_build}/unified/${primer})
    if(NOT run_output MATCHES "Trying OpenCL Backend\n" OR NOT run_output MATCHES "\nB\n\\[10 10 1 1\\]\n")
      message(FATAL_ERROR "${primer} printed:\n${run_output}")
    endif()
    run(ldd ${examples_build}/unified/${primer})
    if(NOT run_output MATCHES "${prefix}/lib/libql")
      message(FATAL_ERROR "${primer} does not load the installed library:\n${run_output}")
    endif()
    break()
  endif()
endforeach()
