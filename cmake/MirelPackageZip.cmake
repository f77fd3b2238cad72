# Run by CPack once it has made the archives: rewrites each so that one build's
# files always give the same bytes (cmake/mirel-zip), stamped with the time of
# the commit the build names (cmake/MirelBuildInfo.cmake).
include("${CPACK_MIREL_BUILD_INFO_DIR}/build_info.cmake")
execute_process(COMMAND "${CPACK_MIREL_PYTHON}" "${CPACK_MIREL_ZIP}" ${MIREL_BUILD_EPOCH} ${CPACK_PACKAGE_FILES}
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "could not make the archives reproducible: ${CPACK_PACKAGE_FILES}")
endif()
