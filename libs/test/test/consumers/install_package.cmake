# Installs the built project into a staging prefix, then moves the whole prefix elsewhere, so
# that everything the consumers use must find its files relative to where it now lies.
foreach(var IN ITEMS VARNO_BUILD_DIR VARNO_STAGING VARNO_PREFIX)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "install_package.cmake needs ${var}")
    endif()
endforeach()
file(REMOVE_RECURSE "${VARNO_STAGING}" "${VARNO_PREFIX}")
set(config_args "")
if(VARNO_CONFIG)
    set(config_args --config "${VARNO_CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${VARNO_BUILD_DIR}" --prefix "${VARNO_STAGING}" ${config_args}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()
file(RENAME "${VARNO_STAGING}" "${VARNO_PREFIX}")
message(STATUS "installed into ${VARNO_STAGING}, moved to ${VARNO_PREFIX}")
