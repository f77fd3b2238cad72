# Building against a real MirelPlayer.dll. MIREL_PLAYER_SDK_DLL names it; configure
# reads its export table and chooses, for each of the six entries, the spelling it
# exports among the plausible declarations (src/player/sdk_variants.txt), or fails
# naming each entry without a match and the closest exports, demangled. It prints
# the spelling chosen for each. The SDK's header (MIREL_PLAYER_SDK_INCLUDE_DIR) is
# then held against what the wrapper calls (MirelSdkHeader.cmake): the player's
# table, the static entries, and a QRTUrlSource that fits the room SetUrl reserves
# (MIREL_URL_SOURCE_ROOM). Included by
# MirelPlayerSdk.cmake with the default spellings and the room set; overrides the
# spellings.
set(MIREL_PLAYER_SDK_DLL "" CACHE FILEPATH "A real MirelPlayer.dll to build against (empty: the stand-in)")
set(MIREL_PLAYER_SDK_IMPORT_LIB "" CACHE FILEPATH "The SDK's own import library, with MIREL_PLAYER_SDK_DLL (optional)")
set(MIREL_PLAYER_SDK_INCLUDE_DIR "" CACHE STRING
    "With MIREL_PLAYER_SDK_DLL: the folder of the SDK's MirelPlayer.h, then any folders its includes need")
set(MIREL_SDK_VARIANTS_FILE ${PROJECT_SOURCE_DIR}/src/player/sdk_variants.txt)
include(MirelSdkHeader)

find_program(MIREL_UNDNAME NAMES llvm-undname-19 llvm-undname)
function(mirel_demangled name out)
  set(_text "${name}")
  if(MIREL_UNDNAME)
    execute_process(COMMAND ${MIREL_UNDNAME} "${name}" OUTPUT_VARIABLE _und RESULT_VARIABLE _r)
    # The first line repeats the name (REGEX REPLACE would drop every line).
    string(FIND "${_und}" "\n" _eol)
    math(EXPR _eol "${_eol} + 1")
    string(SUBSTRING "${_und}" ${_eol} -1 _und)
    string(STRIP "${_und}" _und)
    if(_r EQUAL 0 AND _und AND NOT _und MATCHES "^error")
      set(_text "${name}  (${_und})")
    endif()
  endif()
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

set(MIREL_SDK_HAS_STANDIN_JOURNAL OFF)
if(NOT MIREL_PLAYER_SDK_DLL)
  return()
endif()
if(NOT WIN32)
  message(FATAL_ERROR "MIREL_PLAYER_SDK_DLL: only the Windows build imports from MirelPlayer.dll")
endif()
if(NOT EXISTS "${MIREL_PLAYER_SDK_DLL}")
  message(FATAL_ERROR "MIREL_PLAYER_SDK_DLL: ${MIREL_PLAYER_SDK_DLL} does not exist")
endif()
if(MIREL_PLAYER_SDK_IMPORT_LIB AND NOT EXISTS "${MIREL_PLAYER_SDK_IMPORT_LIB}")
  message(FATAL_ERROR "MIREL_PLAYER_SDK_IMPORT_LIB: ${MIREL_PLAYER_SDK_IMPORT_LIB} does not exist")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${MIREL_PLAYER_SDK_DLL} ${MIREL_SDK_VARIANTS_FILE})

find_program(MIREL_PE_OBJDUMP NAMES ${CMAKE_OBJDUMP} i686-w64-mingw32-objdump REQUIRED)
execute_process(COMMAND ${MIREL_PE_OBJDUMP} -p ${MIREL_PLAYER_SDK_DLL}
                OUTPUT_VARIABLE _dump ERROR_VARIABLE _dump_error RESULT_VARIABLE _dump_result)
if(NOT _dump_result EQUAL 0 OR NOT _dump MATCHES "file format pei-i386")
  message(FATAL_ERROR "MIREL_PLAYER_SDK_DLL: ${MIREL_PLAYER_SDK_DLL} is not a 32-bit Windows DLL ${_dump_error}")
endif()
# The export names: the rows "[ n] name" of the name pointer table, made into a
# list without their brackets (a CMake list does not split inside brackets).
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]*\n)*)" _table "${_dump}")
string(REGEX REPLACE "[ \t]+\\[[ 0-9]+\\] ([^\n]*)\n" "\\1;" _exports "${CMAKE_MATCH_1}")
list(REMOVE_ITEM _exports "")
if(NOT _exports)
  message(FATAL_ERROR "MIREL_PLAYER_SDK_DLL: ${MIREL_PLAYER_SDK_DLL} exports nothing by name")
endif()
if("MirelStandinJournal" IN_LIST _exports)
  set(MIREL_SDK_HAS_STANDIN_JOURNAL ON)
endif()

# What marks an export as close to an entry: its own name, else its class.
set(_near_CreatePlayer "?CreatePlayer@" "@MirelPlayer@vantic_player@@")
set(_near_enableLog "?enableLog@" "@MirelPlayer@vantic_player@@")
set(_near_setLogCallback "?setLogCallback@" "@MirelPlayer@vantic_player@@")
set(_near_UrlSourceConstructor "??0QRTUrlSource@" "QRTUrlSource@vantic_player@@")
set(_near_UrlSourceDestructor "??1QRTUrlSource@" "QRTUrlSource@vantic_player@@")
set(_near_setUrl "?setUrl@" "QRTUrlSource@vantic_player@@")


file(STRINGS ${MIREL_SDK_VARIANTS_FILE} _variants REGEX "^[A-Za-z]")
set(_problems "")
foreach(key IN LISTS MIREL_SDK_KEYS)
  set(_chosen "")
  foreach(line IN LISTS _variants)
    string(REPLACE "\t" ";" _fields "${line}")
    list(GET _fields 0 _key)
    if(NOT _key STREQUAL key)
      continue()
    endif()
    list(GET _fields 1 _binds)
    list(GET _fields 2 _declaration)
    list(GET _fields 3 _name)
    if(_name IN_LIST _exports)
      set(_chosen "${_name}")
      break()
    endif()
  endforeach()
  if(_chosen AND _binds STREQUAL "binds")
    set(MIREL_SDK_NAME_${key} "${_chosen}")
    message(STATUS "MirelPlayer.dll: ${key} as ${_declaration}  (${_chosen})")
    continue()
  endif()
  if(_chosen)
    string(APPEND _problems "  ${key}: the SDK declares ${_declaration}, which the module cannot bind: "
           "hosts pass a __cdecl log callback unchanged\n")
    continue()
  endif()
  string(APPEND _problems "  ${key}: no export matches ${MIREL_SDK_DEFAULT_NAME_${key}} or a variant of it\n")
  set(_close)
  foreach(marker IN LISTS _near_${key})
    foreach(name IN LISTS _exports)
      string(FIND "${name}" "${marker}" _at)
      if(_at GREATER_EQUAL 0)
        list(APPEND _close "${name}")
      endif()
    endforeach()
    if(_close)
      break()
    endif()
  endforeach()
  list(SUBLIST _close 0 5 _close)
  if(NOT _close)
    string(APPEND _problems "    no export of that name or class\n")
  endif()
  foreach(name IN LISTS _close)
    mirel_demangled("${name}" _shown)
    string(APPEND _problems "    closest: ${_shown}\n")
  endforeach()
endforeach()
if(_problems)
  message(FATAL_ERROR "MIREL_PLAYER_SDK_DLL: ${MIREL_PLAYER_SDK_DLL} does not give the module what it imports:\n"
          "${_problems}")
endif()


# The header must give what the wrapper calls: the player's table, the static
# entries the DLL exports, a source that fits the room.
if(NOT MIREL_PLAYER_SDK_INCLUDE_DIR)
  message(FATAL_ERROR "MIREL_PLAYER_SDK_INCLUDE_DIR: name the folder of the SDK's MirelPlayer.h. Configure "
          "reads the size of QRTUrlSource from it: SetUrl makes one in ${MIREL_URL_SOURCE_ROOM} bytes of its stack.")
endif()
set(MIREL_SDK_CHECK_NAMES ON)
mirel_check_sdk_header(MIREL_PLAYER_SDK_INCLUDE_DIR "${MIREL_PLAYER_SDK_INCLUDE_DIR}")
