# `cmake --install`: the public headers, both backend libraries (with the
# host stand-in's libraries they load, where the CUDA backend runs on it), a
# CMake package, so that a program's own build finds them with
# find_package(Quelor) and links Quelor::qlcuda or Quelor::qlopencl, and a
# pkg-config file per backend library (qlcuda.pc, qlopencl.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The libraries are installed without their debug information (a
# RelWithDebInfo build's libraries are mostly that); configuring with
# -DQL_INSTALL_STRIP=OFF keeps it.
option(QL_INSTALL_STRIP "Install the libraries without debug information" ON)

# Every library carries the project's version; its soname names major and
# minor version, the versions whose interfaces the package calls compatible.
set(QL_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

# The package's targets: the two backend libraries and, where the CUDA
# library runs on the host stand-in, the stand-in's libraries it loads.
#
# Installed libraries find each other beside themselves ($ORIGIN). In the
# build tree they lie in one folder too (lib/) and carry the same run path,
# so the install copies them as they are. Had the build given them run paths
# of its own, the install would rewrite those in place, and the build pads
# them for that with ':' (an empty element, or ":::::::" where the build
# needs none); the dynamic loader reads an empty element as the current
# folder, so a program started in a folder holding a libz.so.1 or
# libOpenCL.so.1 would load that one. The toolkit build adds the folders of
# the CUDA libraries it links, which need not be on the loader's path.
set(QL_INSTALL_TARGETS)
foreach(target qlcuda qlopencl qlcudahost qlcudahost_cublas qlcudahost_cusolver qlcudahost_cufft qlnvvmhost)
  if(TARGET ${target})
    list(APPEND QL_INSTALL_TARGETS ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN"
      BUILD_WITH_INSTALL_RPATH ON LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
      VERSION ${PROJECT_VERSION} SOVERSION ${QL_SOVERSION})
    if(QL_CUDA_TOOLKIT)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
    endif()
  endif()
endforeach()

if(QL_INSTALL_STRIP)
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")
endif()
install(TARGETS ${QL_INSTALL_TARGETS} EXPORT QuelorTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quelor)
install(EXPORT QuelorTargets NAMESPACE Quelor:: DESTINATION ${QL_PACKAGE_DIR})
if(QL_CUDA_TOOLKIT)
  set(QL_PACKAGE_DEPENDENCIES "CUDAToolkit")
elseif(TARGET qlopencl)
  set(QL_PACKAGE_DEPENDENCIES "OpenCL")
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/QuelorConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfig.cmake
  INSTALL_DESTINATION ${QL_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfigVersion.cmake
        DESTINATION ${QL_PACKAGE_DIR})

# The .pc files name the prefix by their own place, so that an install under
# any --prefix holds true ones. Beside the library they give what a program
# of its interop header (ql/opencl.h, ql/cuda.h) calls itself: the OpenCL
# library and its headers; the CUDA runtime the library runs on (the
# stand-in's runtime in the host build, whose installed library is
# libqlcudahost; the toolkit's cudart and headers in the toolkit build).
string(REGEX REPLACE "[^/]+" ".." QL_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
function(ql_pc_library_flags out path)
  get_filename_component(dir ${path} DIRECTORY)
  get_filename_component(name ${path} NAME_WE)
  string(REGEX REPLACE "^lib" "" name ${name})
  set(${out} " -L${dir} -l${name}" PARENT_SCOPE)
endfunction()
foreach(lib qlcuda qlopencl)
  if(TARGET ${lib})
    set(QL_PC_LIBRARY ${lib})
    set(QL_PC_CFLAGS "")
    set(QL_PC_LIBS "")
    if(lib STREQUAL qlcuda)
      set(QL_PC_BACKEND "CUDA")
      if(QL_CUDA_TOOLKIT)
        foreach(dir ${CUDAToolkit_INCLUDE_DIRS})
          string(APPEND QL_PC_CFLAGS " -I${dir}")
        endforeach()
        ql_pc_library_flags(QL_PC_LIBS ${CUDA_cudart_LIBRARY})
      else()
        set(QL_PC_LIBS " -lqlcudahost")
      endif()
    else()
      set(QL_PC_BACKEND "OpenCL")
      foreach(dir ${OpenCL_INCLUDE_DIR})
        string(APPEND QL_PC_CFLAGS " -I${dir}")
      endforeach()
      ql_pc_library_flags(QL_PC_LIBS ${OpenCL_LIBRARY})
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/package/quelor.pc.in
      ${CMAKE_CURRENT_BINARY_DIR}/package/${lib}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${lib}.pc
      DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endforeach()
