# Installs headers, library, the CMake package Tervolin and tervolin.pc.
include(CMakePackageConfigHelpers)

install(TARGETS tervolin EXPORT TervolinTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tervolin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TervolinTargets NAMESPACE Tervolin:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tervolin)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TervolinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TervolinConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tervolin)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TervolinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TervolinConfig.cmake ${PROJECT_BINARY_DIR}/TervolinConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tervolin)
# Relocatable: the prefix is found from where the .pc file lies.
file(RELATIVE_PATH TERVOLIN_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" TERVOLIN_PC_TO_PREFIX "${TERVOLIN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tervolin.pc.in ${PROJECT_BINARY_DIR}/tervolin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tervolin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(EXISTS ${PROJECT_SOURCE_DIR}/share/tervolin)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/tervolin DESTINATION ${CMAKE_INSTALL_DATADIR})
endif()
