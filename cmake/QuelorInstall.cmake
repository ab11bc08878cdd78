# `cmake --install`: the public headers, both backend libraries (with the
# host stand-in's libraries they load, where the CUDA backend runs on it) and
# a CMake package, so that a program's own build finds them with
# find_package(Quelor) and links Quelor::qlcuda or Quelor::qlopencl.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QL_INSTALL_TARGETS)
foreach(target qlcuda qlopencl qlcudahost qlcudahost_cublas qlcudahost_cusolver qlcudahost_cufft qlnvvmhost)
  if(TARGET ${target})
    list(APPEND QL_INSTALL_TARGETS ${target})
    # Installed libraries find each other beside themselves.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

install(TARGETS ${QL_INSTALL_TARGETS}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quelor)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/QuelorConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfig.cmake
  INSTALL_DESTINATION ${QL_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/package/QuelorConfigVersion.cmake
        DESTINATION ${QL_PACKAGE_DIR})
