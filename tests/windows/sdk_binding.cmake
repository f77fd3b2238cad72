# The module's imports from MirelPlayer.dll against the stand-in's exports, read
# from the built binaries.
add_test(NAME sdk_imports_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/scripts/check_sdk_imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:mirelplayer_wrapper>
          ${MIREL_STANDIN_SDK_DLL} ${MIREL_SDK_CHOSEN_ENTRIES_FILE})
set_tests_properties(sdk_imports_check PROPERTIES LABELS binary)

# Built against MSVC-built stand-ins of other shapes, each named with its header
# folder, in build folders of their own (each builds the module and the MSVC-layout
# host and runs the journal test):
# - one that spells enableLog with _QRTLogLevel at global scope and types the log
#   callback's level with it (and has its own import library): configure prints
#   those spellings, the module binds to them;
# - one whose QRTUrlSource is 1508 bytes: configure refuses it for a room of 1024
#   bytes, naming the size, and the default room takes it.
# Configure fails naming the entry and the closest exports against one that lacks
# setUrl, and without the SDK's header folder.
if(TARGET mirelplayer_sdk_global_level)
  set(_variant_args -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE})
  set(_variants ${MIREL_STANDIN_VARIANT_DIR})
  add_test(NAME sdk_variant_build
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-variant-build
            -DSDK_DLL=${_variants}/global-level/MirelPlayer.dll
            -DSDK_IMPORT_LIB=${_variants}/global-level/MirelPlayer.lib
            -DSDK_INCLUDE_DIR=${_variants}/global-level/include
            "-DEXPECT_OUTPUT=enableLog as static void enableLog[(]::_QRTLogLevel[)]&&setLogCallback as static void setLogCallback[(]void [(]__cdecl[*][)][(]void[*], ::_QRTLogLevel, const char[*][)], void[*][)]&&CreatePlayer as static MirelPlayer[*] CreatePlayer&&QRTUrlSource is [0-9]+ bytes aligned to 4, within the ${MIREL_URL_SOURCE_ROOM_DEFAULT} bytes"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  add_test(NAME sdk_large_source_build
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-large-source-build
            -DSDK_DLL=${_variants}/large-source/MirelPlayer.dll -DSDK_INCLUDE_DIR=${_variants}/large-source/include
            "-DEXPECT_OUTPUT=QRTUrlSource is 1508 bytes aligned to 4"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  set_tests_properties(sdk_variant_build sdk_large_source_build PROPERTIES
    TIMEOUT 290 LABELS "wine;binary" RUN_SERIAL TRUE)
  add_test(NAME sdk_large_source_configure
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-large-source-refused
            -DSDK_DLL=${_variants}/large-source/MirelPlayer.dll -DSDK_INCLUDE_DIR=${_variants}/large-source/include
            -DROOM=1024
            "-DEXPECT_FAILURE=QRTUrlSource is 1508 bytes aligned to 4; it does not fit the room of 1024 bytes&&-DMIREL_URL_SOURCE_ROOM=1520 or more"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  add_test(NAME sdk_missing_entry_configure
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-missing-entry-build
            -DSDK_DLL=${_variants}/without-set-url/MirelPlayer.dll
            "-DEXPECT_FAILURE=setUrl: no export matches [?]setUrl@QRTUrlSource@vantic_player@@QAEXPBD@Z&&closest: [?][?]0QRTUrlSource@vantic_player@@QAE@XZ +\\(public: __thiscall vantic_player::QRTUrlSource::QRTUrlSource\\(void\\)\\)"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  add_test(NAME sdk_header_missing_configure
    COMMAND ${CMAKE_COMMAND} ${_variant_args} -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-header-missing
            -DSDK_DLL=${_variants}/large-source/MirelPlayer.dll
            "-DEXPECT_FAILURE=MIREL_PLAYER_SDK_INCLUDE_DIR: name the folder of the SDK's MirelPlayer.h"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  set_tests_properties(sdk_large_source_configure sdk_missing_entry_configure sdk_header_missing_configure
    PROPERTIES TIMEOUT 120 LABELS binary)
endif()

# The READMEs and the public header state the room this build's default reserves.
add_test(NAME url_source_room_stated
  COMMAND ${CMAKE_COMMAND} -DROOM=${MIREL_URL_SOURCE_ROOM_DEFAULT} -DALIGNMENT=${MIREL_URL_SOURCE_ALIGNMENT}
          "-DFILES=${PROJECT_SOURCE_DIR}/README.md;${PROJECT_SOURCE_DIR}/tools/package/README.md;${PROJECT_SOURCE_DIR}/include/mirelplayer_wrapper_interface.h"
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/room_stated.cmake)
set_tests_properties(url_source_room_stated PROPERTIES LABELS binary)
