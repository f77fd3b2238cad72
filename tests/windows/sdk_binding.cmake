# The module's imports from MirelPlayer.dll against the stand-in's exports, read
# from the built binaries.
add_test(NAME sdk_imports_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/scripts/check_sdk_imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:mirelplayer_wrapper>
          ${MIREL_STANDIN_SDK_DLL} ${MIREL_SDK_CHOSEN_ENTRIES_FILE})
set_tests_properties(sdk_imports_check PROPERTIES LABELS binary)

# Built against a second MSVC-built stand-in that spells enableLog with
# _QRTLogLevel at global scope (and with its own import library): the module
# binds to that spelling and the journal test passes against it. Against one
# that lacks setUrl, configure fails naming it and the closest exports.
if(TARGET mirelplayer_sdk_global_level)
  set(_variant_args -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE})
  add_test(NAME sdk_variant_build
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-variant-build
            -DSDK_DLL=${MIREL_STANDIN_VARIANT_DIR}/global-level/MirelPlayer.dll
            -DSDK_IMPORT_LIB=${MIREL_STANDIN_VARIANT_DIR}/global-level/MirelPlayer.lib
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  set_tests_properties(sdk_variant_build PROPERTIES TIMEOUT 290 LABELS "wine;binary" RUN_SERIAL TRUE)
  add_test(NAME sdk_missing_entry_configure
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-missing-entry-build
            -DSDK_DLL=${MIREL_STANDIN_VARIANT_DIR}/without-set-url/MirelPlayer.dll
            "-DEXPECT_FAILURE=setUrl: no export matches [?]setUrl@QRTUrlSource@vantic_player@@QAEXPBD@Z&&closest: [?][?]0QRTUrlSource@vantic_player@@QAE@XZ +\\(public: __thiscall vantic_player::QRTUrlSource::QRTUrlSource\\(void\\)\\)"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  set_tests_properties(sdk_missing_entry_configure PROPERTIES TIMEOUT 120 LABELS binary)
endif()
