# The player SDK entries the module imports, read from src/player/sdk_entries.txt:
#   MIREL_SDK_KEYS, MIREL_SDK_NAME_<key>  the table's keys and decorated names
#   ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_names.h  the names for C++ (module, tools)
#   ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_room.h   MIREL_URL_SOURCE_ROOM, the room for a QRTUrlSource
# and from src/player/sdk_operations.txt, the player operations the wrapper calls:
#   MIREL_SDK_OPERATIONS  "position:takes:slot" for each
#   ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_operations.h  MIREL_SDK_OPERATIONS(X) for C++
# and on Windows the target mirel_sdk_imports: the import library for MirelPlayer.dll
# made at build time from a .def of those names.
include(${CMAKE_CURRENT_LIST_DIR}/MirelWriteIfChanged.cmake)

set(MIREL_SDK_ENTRIES_FILE ${PROJECT_SOURCE_DIR}/src/player/sdk_entries.txt)
set(MIREL_SDK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/sdk)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIREL_SDK_ENTRIES_FILE})

# mirel_read_sdk_entries(FILE prefix): sets <prefix>KEYS and <prefix>NAME_<key>.
function(mirel_read_sdk_entries file prefix)
  file(STRINGS ${file} _lines REGEX "^[A-Za-z]")
  set(_keys)
  foreach(line IN LISTS _lines)
    if(NOT line MATCHES "^([A-Za-z]+)[ \t]+([^ \t]+)[ \t]*$")
      message(FATAL_ERROR "${file}: bad line '${line}'")
    endif()
    list(APPEND _keys ${CMAKE_MATCH_1})
    set(${prefix}NAME_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
  list(LENGTH _keys _count)
  if(NOT _count EQUAL 6)
    message(FATAL_ERROR "${file}: ${_count} entries, want the six the module imports")
  endif()
  set(${prefix}KEYS ${_keys} PARENT_SCOPE)
endfunction()

mirel_read_sdk_entries(${MIREL_SDK_ENTRIES_FILE} MIREL_SDK_DEFAULT_)

set(MIREL_SDK_OPERATIONS_FILE ${PROJECT_SOURCE_DIR}/src/player/sdk_operations.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIREL_SDK_OPERATIONS_FILE})
file(STRINGS ${MIREL_SDK_OPERATIONS_FILE} _operation_lines REGEX "^[0-9]")
set(MIREL_SDK_OPERATIONS)
set(_operations_list "#define MIREL_SDK_OPERATIONS(X)")
foreach(line IN LISTS _operation_lines)
  if(NOT line MATCHES "^([0-9]+)[ \t]+([0-9]+)[ \t]+(source|none|value)[ \t]*$")
    message(FATAL_ERROR "${MIREL_SDK_OPERATIONS_FILE}: bad line '${line}'")
  endif()
  list(APPEND MIREL_SDK_OPERATIONS "${CMAKE_MATCH_2}:${CMAKE_MATCH_3}:${CMAKE_MATCH_1}")
  string(APPEND _operations_list " \\\n  X(${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3})")
endforeach()
set(MIREL_SDK_KEYS ${MIREL_SDK_DEFAULT_KEYS})
foreach(key IN LISTS MIREL_SDK_KEYS)
  set(MIREL_SDK_NAME_${key} "${MIREL_SDK_DEFAULT_NAME_${key}}")
endforeach()

# The room SetUrl reserves on its stack for the SDK's QRTUrlSource, whose size is
# the SDK's own. Configure against another SDK refuses one whose source does not fit.
set(MIREL_URL_SOURCE_ROOM_DEFAULT 4096)
set(MIREL_URL_SOURCE_ALIGNMENT 16)
set(MIREL_URL_SOURCE_ROOM ${MIREL_URL_SOURCE_ROOM_DEFAULT} CACHE STRING
    "Bytes SetUrl reserves for the SDK's QRTUrlSource (a multiple of ${MIREL_URL_SOURCE_ALIGNMENT}, at most 65536)")
if(NOT MIREL_URL_SOURCE_ROOM MATCHES "^[1-9][0-9]*$" OR MIREL_URL_SOURCE_ROOM GREATER 65536)
  message(FATAL_ERROR "MIREL_URL_SOURCE_ROOM: '${MIREL_URL_SOURCE_ROOM}' is not a number of bytes up to 65536")
endif()
math(EXPR _room_rest "${MIREL_URL_SOURCE_ROOM} % ${MIREL_URL_SOURCE_ALIGNMENT}")
if(NOT _room_rest EQUAL 0)
  message(FATAL_ERROR "MIREL_URL_SOURCE_ROOM: ${MIREL_URL_SOURCE_ROOM} is not a multiple of ${MIREL_URL_SOURCE_ALIGNMENT}")
endif()

mirel_write_if_changed(${MIREL_SDK_GENERATED_DIR}/mirel_sdk_room.h
  "// Made by the build from MIREL_URL_SOURCE_ROOM (cmake/MirelPlayerSdk.cmake).\n#pragma once\n\n#define MIREL_URL_SOURCE_ROOM ${MIREL_URL_SOURCE_ROOM}\n#define MIREL_URL_SOURCE_ALIGNMENT ${MIREL_URL_SOURCE_ALIGNMENT}\n")
string(CONCAT _operations_header
  "// Made by the build from src/player/sdk_operations.txt: the player SDK operations\n"
  "// the wrapper calls by their position in the player's virtual table.\n#pragma once\n\n"
  "// X(wrapper slot, SDK position, what it takes: none, value or source)\n${_operations_list}\n")
mirel_write_if_changed(${MIREL_SDK_GENERATED_DIR}/mirel_sdk_operations.h "${_operations_header}")

include(MirelSdkChoice)

# The header and the .def, rewritten only when their text changes.
set(_header "// Made by the build from src/player/sdk_entries.txt: the decorated names of the\n")
string(APPEND _header "// player SDK entries this module imports from MirelPlayer.dll.\n#pragma once\n\n")
set(_list "#define MIREL_SDK_ENTRIES(X)")
set(_def "LIBRARY MirelPlayer.dll\nEXPORTS\n")
set(_table "# The spellings this build imports (the default table, or those chosen for MIREL_PLAYER_SDK_DLL).\n")
foreach(key IN LISTS MIREL_SDK_KEYS)
  string(APPEND _header "#define MIREL_SDK_NAME_${key} \"${MIREL_SDK_NAME_${key}}\"\n")
  string(APPEND _list " \\\n  X(${key}, \"${MIREL_SDK_NAME_${key}}\")")
  string(APPEND _def "    ${MIREL_SDK_NAME_${key}}\n")
  string(APPEND _table "${key} ${MIREL_SDK_NAME_${key}}\n")
endforeach()
string(APPEND _header "\n// X(key, decorated name) for each entry, in the table's order.\n${_list}\n")
mirel_write_if_changed(${MIREL_SDK_GENERATED_DIR}/mirel_sdk_names.h "${_header}")
mirel_write_if_changed(${MIREL_SDK_GENERATED_DIR}/MirelPlayer.def "${_def}")
# The plausible spellings, for mirelprobe --check-sdk.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/player/sdk_variants.txt _variant_lines REGEX "^[A-Za-z]")
set(_variants "// Made by the build from src/player/sdk_variants.txt.\n#pragma once\n\n")
string(APPEND _variants "// X(key, whether the module can bind to it, declaration, decorated name)\n#define MIREL_SDK_VARIANTS(X)")
foreach(line IN LISTS _variant_lines)
  string(REPLACE "\t" ";" _fields "${line}")
  list(GET _fields 0 _key)
  list(GET _fields 1 _binds)
  list(GET _fields 2 _declaration)
  list(GET _fields 3 _name)
  set(_bool false)
  if(_binds STREQUAL "binds")
    set(_bool true)
  endif()
  string(APPEND _variants " \\\n  X(\"${_key}\", ${_bool}, \"${_declaration}\", \"${_name}\")")
endforeach()
mirel_write_if_changed(${MIREL_SDK_GENERATED_DIR}/mirel_sdk_variants.h "${_variants}\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/player/sdk_variants.txt)

set(MIREL_SDK_CHOSEN_ENTRIES_FILE ${MIREL_SDK_GENERATED_DIR}/sdk_entries.txt)
mirel_write_if_changed(${MIREL_SDK_CHOSEN_ENTRIES_FILE} "${_table}")

if(WIN32)
  find_program(MIREL_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
  set(MIREL_SDK_IMPORT_LIB ${MIREL_SDK_GENERATED_DIR}/libMirelPlayer_imports.a)
  add_custom_command(OUTPUT ${MIREL_SDK_IMPORT_LIB}
    # dlltool names the library's symbols after the output path: a relative one keeps
    # the build folder out of them, so every folder gives the same bytes.
    COMMAND ${MIREL_DLLTOOL} -d MirelPlayer.def -D MirelPlayer.dll -l libMirelPlayer_imports.a
    WORKING_DIRECTORY ${MIREL_SDK_GENERATED_DIR}
    DEPENDS ${MIREL_SDK_GENERATED_DIR}/MirelPlayer.def
    COMMENT "Making the import library of MirelPlayer.dll"
    VERBATIM)
  add_custom_target(mirel_sdk_import_lib DEPENDS ${MIREL_SDK_IMPORT_LIB})
  add_library(mirel_sdk_imports INTERFACE)
  if(MIREL_PLAYER_SDK_IMPORT_LIB)
    # The SDK's own import library provides the chosen names.
    target_link_libraries(mirel_sdk_imports INTERFACE ${MIREL_PLAYER_SDK_IMPORT_LIB})
  else()
    target_link_libraries(mirel_sdk_imports INTERFACE ${MIREL_SDK_IMPORT_LIB})
    add_dependencies(mirel_sdk_imports mirel_sdk_import_lib)
  endif()
endif()
