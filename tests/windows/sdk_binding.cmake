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

# The SDK variants and the verdict each must give, at each of the three checks a
# host team has:
# - CONFIGURE: "accepts" (configure only) or the regexes its refusal must match;
# - CHECK: the compiled check built as a host team builds it (clang in MSVC mode
#   with the stand-in's names): "fails" and the regexes its errors must match, or
#   "runs", the exit status and the regexes of its output under Wine;
# - PROBE: mirelprobe --check-sdk's exit status and the regexes of its output.
# mirel_sdk_variant(name CONFIGURE ... CHECK ... PROBE status regex...)
function(mirel_sdk_variant name)
  cmake_parse_arguments(V "" "" "CONFIGURE;CHECK;PROBE" ${ARGN})
  set(_dir ${MIREL_STANDIN_VARIANT_DIR}/${name})
  set(_sdk -DSDK_DLL=${_dir}/MirelPlayer.dll -DSDK_INCLUDE_DIR=${_dir}/include)
  list(GET V_CONFIGURE 0 _verdict)
  list(SUBLIST V_CONFIGURE 1 -1 _wanted)
  list(JOIN _wanted "&&" _wanted)
  if(_verdict STREQUAL "accepts")
    set(_expect -DCONFIGURE_ONLY=ON "-DEXPECT_OUTPUT=${_wanted}")
  else()
    set(_expect "-DEXPECT_FAILURE=${_wanted}")
  endif()
  add_test(NAME sdk_${name}_configure
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
            -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-${name}-configure ${_sdk} ${_expect}
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
  set_tests_properties(sdk_${name}_configure PROPERTIES TIMEOUT 120 LABELS binary)

  list(GET V_CHECK 0 _verdict)
  if(_verdict STREQUAL "fails")
    list(SUBLIST V_CHECK 1 -1 _wanted)
    list(JOIN _wanted "&&" _wanted)
    set(_expect "-DEXPECT_FAILURE=${_wanted}")
  else()
    list(GET V_CHECK 1 _status)
    list(SUBLIST V_CHECK 2 -1 _wanted)
    list(JOIN _wanted "&&" _wanted)
    set(_expect -DEXPECT_STATUS=${_status} "-DEXPECT_OUTPUT=${_wanted}")
  endif()
  add_test(NAME sdk_${name}_compiled_check
    COMMAND ${CMAKE_COMMAND} -DCLANG=${MIREL_CLANG} -DLLD_LINK=${MIREL_LLD_LINK}
            -DKERNEL32=${CMAKE_FIND_ROOT_PATH}/lib/libkernel32.a -DWINE_RUN=${MIREL_WINE_RUN}
            -DSOURCE=${MIREL_SDK_CHECK_SOURCE} "-DFLAGS=${MIREL_SDK_HEADER_FLAGS}"
            "-DINCLUDES=${_dir}/include;${MIREL_SDK_GENERATED_DIR};${PROJECT_SOURCE_DIR}/standins/mirelplayer/check"
            -DWORK=${CMAKE_BINARY_DIR}/sdk-${name}-compiled-check ${_expect}
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_check_build.cmake)
  set_tests_properties(sdk_${name}_compiled_check PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 120 LABELS "wine;binary" ENVIRONMENT "WINEPREFIX=${MIREL_WINEPREFIX}")

  list(GET V_PROBE 0 _status)
  list(SUBLIST V_PROBE 1 -1 _wanted)
  list(JOIN _wanted "&&" _wanted)
  add_test(NAME sdk_${name}_check_sdk
    COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${MIREL_WINE_RUN} -DPROBE=$<TARGET_FILE:mirelprobe>
            -DSDK=${_dir}/MirelPlayer.dll -DEXPECT_STATUS=${_status} "-DEXPECT_OUTPUT=${_wanted}"
            -DSCHEMA=${PROJECT_SOURCE_DIR}/tools/mirelprobe/mirelprobe.schema.json
            -DDOCS=${CMAKE_BINARY_DIR}/sdk-${name}-check-sdk
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_sdk_verdict.cmake)
  set_tests_properties(sdk_${name}_check_sdk PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 120 LABELS wine ENVIRONMENT "WINEPREFIX=${MIREL_WINEPREFIX}")
endfunction()

# What --check-sdk says of every SDK whose table or header it cannot see.
set(_unseen "not seen from a DLL: the size and alignment QRTUrlSource declares, and the player's virtual table"
    "build the package's check/mirel_sdk_check.cpp")

if(TARGET mirelplayer_sdk_extra_virtual)
  mirel_sdk_variant(extra-virtual
    CONFIGURE refuses "MirelPlayer::op3 \\(position 4\\): the wrapper passes the address of a QRTUrlSource"
      "MirelPlayer::op12 \\(position 13\\): the wrapper passes one 32-bit value"
      "at position 5, not 4: the table moved by 1" "This SDK needs a wrapper built for its table"
    CHECK runs 1 "position 4: MirelPlayer::op4 stands at position 5 in this header's table"
      "position 40: MirelPlayer::op40 stands at position 41" "this SDK needs a wrapper built for its table"
    PROBE 0 "touched 428 of the ${MIREL_URL_SOURCE_ROOM_DEFAULT} bytes" ${_unseen})
  mirel_sdk_variant(stdcall-values
    CONFIGURE refuses "MirelPlayer::op13 \\(position 13\\): not __thiscall[^(]*\\([^)]*\\) \\(the wrapper's slot 9 calls it\\)"
      "MirelPlayer::op40 \\(position 40\\): not __thiscall"
    CHECK fails "MirelPlayer::op13 \\(position 13\\): not __thiscall, the wrapper calls it as __thiscall"
    PROBE 0 "all six entries are exported" ${_unseen})
  mirel_sdk_variant(lazy-source
    CONFIGURE refuses "QRTUrlSource is 6008 bytes aligned to 4 \\(as clang lays it out for MSVC\\). it does not fit"
      "-DMIREL_URL_SOURCE_ROOM=6016 or more"
    CHECK fails "QRTUrlSource: larger than the room SetUrl reserves" "'6008 <= 4096'"
    PROBE 10 "does not fit in the 4096 bytes the wrapper reserves: with a URL of 4095 bytes the SDK's code wrote 4124 bytes"
      "with a URL of 4097 bytes the SDK's code wrote 4126 bytes")
  mirel_sdk_variant(aligned-source
    CONFIGURE refuses "QRTUrlSource is 480 bytes aligned to 32" "the module aligns it to 16 only"
    CHECK fails "QRTUrlSource: needs a stricter alignment than the room SetUrl reserves" "'32 <= 16'"
    PROBE 10 "the SDK's code ended in exception 0x80000002 with a URL of 46 bytes, the source at 16-byte alignment")
  mirel_sdk_variant(windows-headers
    CONFIGURE accepts "holds the fourteen operations the wrapper calls at their positions"
      "QRTUrlSource is 428 bytes aligned to 4, within the ${MIREL_URL_SOURCE_ROOM_DEFAULT} bytes"
    CHECK runs 0 "QRTUrlSource: 428 bytes aligned to 4" "position 40: MirelPlayer::op40\n"
      "the header's operations are at the positions the wrapper calls"
    PROBE 0 "touched 428 of the ${MIREL_URL_SOURCE_ROOM_DEFAULT} bytes" ${_unseen})
  mirel_sdk_variant(library-members
    CONFIGURE refuses "QRTUrlSource holds members of C\\+\\+ standard library types"
      "configure with the figures it prints: -DMIREL_PLAYER_SDK_URL_SOURCE_LAYOUT=SIZE:ALIGN"
    CHECK runs 0 "QRTUrlSource: 452 bytes aligned to 4" "MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT=452:4"
    PROBE 0 "touched 428 of the ${MIREL_URL_SOURCE_ROOM_DEFAULT} bytes" ${_unseen})
  # With the figures MSVC's build of the check printed: configure takes them, and
  # refuses a source they say does not fit.
  set(_dir ${MIREL_STANDIN_VARIANT_DIR}/library-members)
  foreach(layout "460:4" "4100:4")
    if(layout STREQUAL "460:4")
      set(_expect -DCONFIGURE_ONLY=ON
          "-DEXPECT_OUTPUT=QRTUrlSource is 460 bytes aligned to 4, within the ${MIREL_URL_SOURCE_ROOM_DEFAULT} bytes")
    else()
      set(_expect "-DEXPECT_FAILURE=QRTUrlSource is 4100 bytes aligned to 4 \\(as the compiled check reported it")
    endif()
    string(REPLACE ":" "-" _name "${layout}")
    add_test(NAME sdk_library-members_layout_${_name}_configure
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
              -DBINARY_DIR=${CMAKE_BINARY_DIR}/sdk-library-members-${_name}-configure
              -DSDK_DLL=${_dir}/MirelPlayer.dll -DSDK_INCLUDE_DIR=${_dir}/include -DSDK_URL_SOURCE_LAYOUT=${layout}
              ${_expect} -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_variant_build.cmake)
    set_tests_properties(sdk_library-members_layout_${_name}_configure PROPERTIES TIMEOUT 120 LABELS binary)
  endforeach()
endif()

# The compiled check without the header's names: the source and the static entries
# checked, the positions not, and it says so and exits 1.
if(TARGET mirelplayer_sdk_windows_headers)
  add_test(NAME sdk_compiled_check_unnamed
    COMMAND ${CMAKE_COMMAND} -DCLANG=${MIREL_CLANG} -DLLD_LINK=${MIREL_LLD_LINK}
            -DKERNEL32=${CMAKE_FIND_ROOT_PATH}/lib/libkernel32.a -DWINE_RUN=${MIREL_WINE_RUN}
            -DSOURCE=${MIREL_SDK_CHECK_SOURCE} "-DFLAGS=${MIREL_SDK_HEADER_FLAGS}"
            "-DINCLUDES=${MIREL_STANDIN_VARIANT_DIR}/windows-headers/include;${MIREL_SDK_GENERATED_DIR}"
            -DWORK=${CMAKE_BINARY_DIR}/sdk-compiled-check-unnamed -DEXPECT_STATUS=1
            "-DEXPECT_OUTPUT=QRTUrlSource: 428 bytes aligned to 4&&table positions not checked: name the header's operation"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_check_build.cmake)
  set_tests_properties(sdk_compiled_check_unnamed PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 120 LABELS "wine;binary" ENVIRONMENT "WINEPREFIX=${MIREL_WINEPREFIX}")
endif()

# The compiled check's rules, one declaration at a time.
string(REPLACE ";" "," _sdk_operations "${MIREL_SDK_OPERATIONS}")
add_test(NAME sdk_compiled_check_cases
  COMMAND ${CMAKE_COMMAND} -DCLANG=${MIREL_CLANG} "-DFLAGS=${MIREL_SDK_HEADER_FLAGS}" -DSOURCE=${MIREL_SDK_CHECK_SOURCE}
          -DGENERATED=${MIREL_SDK_GENERATED_DIR} -DWORK=${CMAKE_BINARY_DIR}/sdk-compiled-check-cases
          -DOPERATIONS=${_sdk_operations}
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/sdk_check_cases.cmake)
set_tests_properties(sdk_compiled_check_cases PROPERTIES TIMEOUT 120 LABELS binary)

# The READMEs and the public header state the room this build's default reserves.
add_test(NAME url_source_room_stated
  COMMAND ${CMAKE_COMMAND} -DROOM=${MIREL_URL_SOURCE_ROOM_DEFAULT} -DALIGNMENT=${MIREL_URL_SOURCE_ALIGNMENT}
          "-DFILES=${PROJECT_SOURCE_DIR}/README.md;${PROJECT_SOURCE_DIR}/tools/package/README.md;${PROJECT_SOURCE_DIR}/include/mirelplayer_wrapper_interface.h"
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/room_stated.cmake)
set_tests_properties(url_source_room_stated PROPERTIES LABELS binary)
