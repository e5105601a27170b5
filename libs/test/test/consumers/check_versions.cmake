# One version and one ABI policy, as the installed package shows them: the version macros of the
# installed header, the pkg-config version, the CMake package version and the SONAME all come from
# the same version; the package accepts a request for the same major.minor version only, which
# is what the SONAME (major.minor) promises.
foreach(var IN ITEMS VARNO_PREFIX VARNO_CMAKEDIR VARNO_PKGCONFIGDIR VARNO_LIBDIR VARNO_READELF VARNO_VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_versions.cmake needs ${var}")
    endif()
endforeach()
function(expect_equal what expected actual)
    if(NOT "${expected}" STREQUAL "${actual}")
        message(FATAL_ERROR "${what}:\n  expected: ${expected}\n  actual:   ${actual}")
    endif()
endfunction()

file(STRINGS "${VARNO_PREFIX}/include/varno/test/detail/version.hpp" lines REGEX "^#define VARNO_TEST_VERSION_")
foreach(line IN LISTS lines)
    string(REGEX MATCH "(MAJOR|MINOR|PATCH) ([0-9]+)$" _ "${line}")
    set(header_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
set(header_version "${header_MAJOR}.${header_MINOR}.${header_PATCH}")
expect_equal("the installed header's version" "${VARNO_VERSION}" "${header_version}")

file(STRINGS "${VARNO_PREFIX}/${VARNO_PKGCONFIGDIR}/varno-unit-test-framework.pc" pc_version REGEX "^Version: ")
expect_equal("the pkg-config version" "Version: ${header_version}" "${pc_version}")

execute_process(COMMAND "${VARNO_READELF}" -d "${VARNO_PREFIX}/${VARNO_LIBDIR}/libvarno_unit_test_framework.so"
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
string(REGEX MATCH "Library soname: \\[([^]]*)\\]" _ "${dynamic}")
expect_equal("the SONAME" "libvarno_unit_test_framework.so.${header_MAJOR}.${header_MINOR}" "${CMAKE_MATCH_1}")

# What find_package(varno <requested>) decides, asked of the installed version file as
# find_package asks it.
function(compatible out requested)
    string(REPLACE "." ";" parts "${requested}")
    list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
    list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
    list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
    set(PACKAGE_FIND_VERSION "${requested}")
    set(PACKAGE_FIND_VERSION_COUNT 3)
    set(PACKAGE_FIND_VERSION_RANGE FALSE)
    set(PACKAGE_FIND_NAME varno)
    include("${VARNO_PREFIX}/${VARNO_CMAKEDIR}/varnoConfigVersion.cmake")
    set(${out} "${PACKAGE_VERSION_COMPATIBLE}" PARENT_SCOPE)
endfunction()
math(EXPR next_major "${header_MAJOR} + 1")
math(EXPR next_minor "${header_MINOR} + 1")
set(cases "${header_MAJOR}.${header_MINOR}.0" TRUE
          "${header_version}" TRUE
          "${header_MAJOR}.${next_minor}.0" FALSE
          "${next_major}.0.0" FALSE)
if(header_MINOR GREATER 0)
    math(EXPR previous_minor "${header_MINOR} - 1")
    list(APPEND cases "${header_MAJOR}.${previous_minor}.0" FALSE)
endif()
while(cases)
    list(POP_FRONT cases requested expected)
    compatible(actual "${requested}")
    if(actual)
        set(actual TRUE)
    else()
        set(actual FALSE)
    endif()
    expect_equal("find_package(varno ${requested}) against ${header_version}" "${expected}" "${actual}")
endwhile()
message(STATUS "version ${header_version}: header, pkg-config, SONAME and package compatibility agree")
