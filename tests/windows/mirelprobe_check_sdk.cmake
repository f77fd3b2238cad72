# mirelprobe --check-sdk under Wine: the stand-in beside the tool, the second
# stand-in with another spelling, one with a 1508-byte source, one that lacks
# setUrl, a file that is no DLL.
if(TARGET mirelplayer_sdk_global_level)
  add_test(NAME mirelprobe_check_sdk_wine
    COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${MIREL_WINE_RUN} -DPROBE=$<TARGET_FILE:mirelprobe>
            -DSDK=${MIREL_STANDIN_SDK_DLL} -DROOM=${MIREL_URL_SOURCE_ROOM}
            -DVARIANT=${MIREL_STANDIN_VARIANT_DIR}/global-level/MirelPlayer.dll
            -DLACKING=${MIREL_STANDIN_VARIANT_DIR}/without-set-url/MirelPlayer.dll
            -DLARGE=${MIREL_STANDIN_VARIANT_DIR}/large-source/MirelPlayer.dll
            -DNOT_PE=${PROJECT_SOURCE_DIR}/README.md
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_sdk_wine.cmake)
  set_tests_properties(mirelprobe_check_sdk_wine PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 200 LABELS wine
    ENVIRONMENT "WINEPREFIX=${MIREL_WINEPREFIX}")
endif()
