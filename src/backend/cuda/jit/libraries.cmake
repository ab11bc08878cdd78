# The device function libraries that every fused JIT kernel links. Each is
# one CUDA C++ source in jit/lib. The toolkit build compiles it with nvcc to a
# fat binary of relocatable machine code for every architecture the toolkit
# supports plus the PTX of the oldest, so that a GPU's driver compiles only a
# new kernel's own PTX and links the libraries' ready code; the host build
# compiles it with clang as host C++ to LLVM bitcode for the stand-in. Either
# result is embedded in qlcuda as cuda::jit_lib::<name>_lib with
# <name>_lib_len.
set(QL_JIT_LIB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/jit/lib)
set(QL_JIT_LIBRARIES arith cast exp hyper logic numeric trig)

# The library sources are not part of the backend's own device code.
get_target_property(ql_cuda_sources qlcuda SOURCES)
list(FILTER ql_cuda_sources EXCLUDE REGEX "/jit/lib/[^/]*\\.cu$")
set_property(TARGET qlcuda PROPERTY SOURCES ${ql_cuda_sources})

if(QL_CUDA_TOOLKIT)
  set(ql_lib_compiler ${CMAKE_CUDA_COMPILER})
  execute_process(COMMAND ${CMAKE_CUDA_COMPILER} --list-gpu-code
                  OUTPUT_VARIABLE ql_gpu_codes OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCHALL "sm_[0-9]+" ql_gpu_codes "${ql_gpu_codes}")
  set(QL_JIT_LIB_ARCHS)
  foreach(code ${ql_gpu_codes})
    string(REPLACE "sm_" "" arch ${code})
    if(arch GREATER_EQUAL 75)
      list(APPEND QL_JIT_LIB_ARCHS ${arch})
    endif()
  endforeach()
  if(NOT QL_JIT_LIB_ARCHS)
    set(QL_JIT_LIB_ARCHS 75)
  endif()
  set(ql_lib_common -rdc=true -std=c++17 -O3)
  set(ql_lib_flags -fatbin ${ql_lib_common})
  foreach(arch ${QL_JIT_LIB_ARCHS})
    list(APPEND ql_lib_flags -gencode arch=compute_${arch},code=sm_${arch})
  endforeach()
  list(APPEND ql_lib_flags -gencode arch=compute_75,code=compute_75)
  list(JOIN QL_JIT_LIB_ARCHS " sm_" ql_arch_text)
  message(STATUS "JIT device libraries: machine code for sm_${ql_arch_text} plus compute_75 PTX")
else()
  find_program(QL_CLANG15 NAMES clang++-15)
  if(NOT QL_CLANG15)
    message(FATAL_ERROR "clang++-15 is needed to build the JIT device libraries (scripts/setup.sh installs clang-15)")
  endif()
  set(ql_lib_compiler ${QL_CLANG15})
  set(ql_lib_flags -x c++ -std=c++17 -O2 -fPIC -fno-math-errno -emit-llvm -c)
endif()

# Compiles every library source with `compiler` and the flags that follow it
# into <dir>/<name>.<ext>; the outputs go to out_var.
function(ql_jit_library_outputs out_var dir ext compiler)
  set(outputs)
  foreach(lib ${QL_JIT_LIBRARIES})
    set(out ${dir}/${lib}.${ext})
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${compiler} ${ARGN} ${QL_JIT_LIB_DIR}/${lib}.cu -o ${out}
      DEPENDS ${QL_JIT_LIB_DIR}/${lib}.cu ${QL_JIT_LIB_DIR}/prelude.cuh
              ${PROJECT_SOURCE_DIR}/src/backend/jit/scalar_ops.h
              ${PROJECT_SOURCE_DIR}/src/backend/cuda/kernel/convert_rules.h
      COMMENT "Building the JIT device library ${lib}.${ext}")
    list(APPEND outputs ${out})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

ql_jit_library_outputs(ql_lib_outputs ${CMAKE_CURRENT_BINARY_DIR}/jit_lib lib ${ql_lib_compiler}
                       ${ql_lib_flags})
set_property(GLOBAL PROPERTY QL_JIT_LIB_FILES ${ql_lib_outputs})
set_property(GLOBAL PROPERTY QL_JIT_LIB_ARCHS ${QL_JIT_LIB_ARCHS})
ql_embed_files(ql_lib_embedded cuda::jit_lib ${ql_lib_outputs})
target_sources(qlcuda PRIVATE ${ql_lib_embedded})

# The same libraries as PTX for sm_75 alone, as the JIT linked them before it
# took fat binaries: the offline link benchmark measures both. Not part of
# qlcuda.
if(QL_CUDA_TOOLKIT)
  ql_jit_library_outputs(ql_ptx_outputs ${CMAKE_CURRENT_BINARY_DIR}/jit_ptx ptx ${ql_lib_compiler}
                         -ptx -arch=sm_75 ${ql_lib_common})
  ql_embed_files(ql_ptx_embedded cuda::jit_ptx ${ql_ptx_outputs})
  add_library(qljitptx OBJECT ${ql_ptx_embedded})
endif()

# libNVVM and the driver's link, load and launch calls: the toolkit's in the
# toolkit build, the stand-in's in the host build.
if(QL_CUDA_TOOLKIT)
  find_library(QL_NVVM_LIBRARY nvvm
    HINTS ${CUDAToolkit_LIBRARY_ROOT}/nvvm/lib64 ${CUDAToolkit_LIBRARY_DIR}
          /usr/local/cuda/nvvm/lib64 /usr/local/cuda/lib)
  if(NOT QL_NVVM_LIBRARY)
    message(FATAL_ERROR "libnvvm was not found in the CUDA toolkit")
  endif()
  # libNVVM and the driver are loaded at run time (jit/nvvm_library.cpp,
  # jit/driver.cpp), so the library loads where only the driver and runtime
  # are installed; the toolkit's libNVVM directory is the last place tried.
  get_filename_component(ql_nvvm_dir ${QL_NVVM_LIBRARY} DIRECTORY)
  target_compile_definitions(qlcuda PRIVATE QL_NVVM_BUILD_DIR="${ql_nvvm_dir}")
  target_link_libraries(qlcuda PUBLIC ${CMAKE_DL_LIBS})
else()
  target_link_libraries(qlcuda PUBLIC qlnvvmhost)
endif()
