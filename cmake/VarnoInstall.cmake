# Installation: the headers, the shared library, the CMake package (varno::unit_test_framework
# and varno_discover_tests) and the pkg-config file, all relocatable with their prefix. Also makes
# varno_discover_tests available to the project's own build.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/VarnoDiscoverTests.cmake)

set(VARNO_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/varno"
    CACHE STRING "Where the CMake package is installed, relative to the prefix")
set(VARNO_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where the pkg-config file is installed, relative to the prefix")

# The public headers, and the implementation files they can be compiled from in one unit.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/varno DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.hpp" PATTERN "*.ipp")

install(TARGETS varno_unit_test_framework EXPORT varnoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT varnoTargets NAMESPACE varno:: DESTINATION ${VARNO_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/varnoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/varnoConfig.cmake
                              INSTALL_DESTINATION ${VARNO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/varnoConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/varnoConfig.cmake ${PROJECT_BINARY_DIR}/varnoConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/VarnoDiscoverTests.cmake ${CMAKE_CURRENT_LIST_DIR}/VarnoAddTests.cmake
        DESTINATION ${VARNO_INSTALL_CMAKEDIR})

# pkg-config finds the prefix from the file's own place (${pcfiledir}), so that the installed
# tree can be moved; absolute install directories stay absolute.
function(_varno_pc_dir out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
if(IS_ABSOLUTE "${VARNO_INSTALL_PKGCONFIGDIR}")
    set(VARNO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH _varno_pc_up "/prefix/${VARNO_INSTALL_PKGCONFIGDIR}" "/prefix")
    string(REGEX REPLACE "/$" "" _varno_pc_up "${_varno_pc_up}")
    set(VARNO_PC_PREFIX "\${pcfiledir}/${_varno_pc_up}")
endif()
_varno_pc_dir(VARNO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
_varno_pc_dir(VARNO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/varno-unit-test-framework.pc.in
               ${PROJECT_BINARY_DIR}/varno-unit-test-framework.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varno-unit-test-framework.pc DESTINATION ${VARNO_INSTALL_PKGCONFIGDIR})
