# What configure reads from the player SDK's MirelPlayer.h, as MSVC would compile it:
# clang in MSVC mode (record and virtual-table layouts as MSVC lays them out) over
# mingw-w64's Windows headers and GCC's C++ library headers, so that a vendor header
# including <windows.h> and standard headers parses. It holds the header against
# what the wrapper calls:
# - the player's virtual table: an operation at each position the wrapper calls
#   (src/player/sdk_operations.txt), not the destructor; the header's operation
#   there is then held against the wrapper's call by the compiled check
#   (tools/sdk-check/mirel_sdk_check.cpp, the one statement of that rule), built
#   here with the names clang's table layout gives;
# - the static entries: the names the header declares are the ones configure bound
#   from the DLL;
# - QRTUrlSource fits the room SetUrl reserves.
# A mismatch fails configure with what it means for a host.
set(MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT "" CACHE STRING
    "SIZE:ALIGN of the SDK's QRTUrlSource as the host's compiled check prints it, for a source holding C++ library members")

set(MIREL_SDK_CHECK_SOURCE ${PROJECT_SOURCE_DIR}/tools/sdk-check/mirel_sdk_check.cpp)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIREL_SDK_CHECK_SOURCE})

# The header search of mingw-w64's g++ (its C++ library, clang's builtin headers,
# the Windows headers), for clang in MSVC mode.
function(mirel_sdk_header_search out)
  find_program(MIREL_MINGW_GXX NAMES i686-w64-mingw32-g++ REQUIRED)
  execute_process(COMMAND ${MIREL_MINGW_GXX} -v -E -x c++ /dev/null
                  OUTPUT_QUIET ERROR_VARIABLE _v RESULT_VARIABLE _r)
  string(REGEX MATCH "#include <...> search starts here:\n(.*)\nEnd of search list" _ "${_v}")
  string(REPLACE "\n" ";" _dirs "${CMAKE_MATCH_1}")
  set(_args)
  foreach(dir IN LISTS _dirs)
    string(STRIP "${dir}" dir)
    # GCC's own builtin headers are GCC's alone; clang brings its own.
    if(dir MATCHES "/c\\+\\+(/|$)" OR dir MATCHES "/i686-w64-mingw32/include$")
      cmake_path(NORMAL_PATH dir)
      list(APPEND _args -isystem ${dir})
    endif()
  endforeach()
  set(${out} ${_args} PARENT_SCOPE)
endfunction()

# MIREL_SDK_HEADER_FLAGS: clang in MSVC mode over those headers. _X86_ and the GNU
# dialect let mingw-w64's headers take the path they take for clang; no RTTI, so
# table position n is entry n.
mirel_sdk_header_search(_mirel_sdk_system)
set(MIREL_SDK_HEADER_FLAGS --target=i686-pc-windows-msvc -std=c++17 -fgnuc-version=12 -D_X86_ -fno-rtti -nostdinc++
    ${_mirel_sdk_system})

# mirel_check_sdk_header(what include_dirs): fails configure on any mismatch;
# `what` names the SDK in messages. With MIREL_SDK_CHECK_NAMES set, the static
# entries must be declared under MIREL_SDK_NAME_<key>.
function(mirel_check_sdk_header what include_dirs)
  find_program(MIREL_SDK_LAYOUT_CLANG NAMES clang-19 REQUIRED)
  set(_work ${MIREL_SDK_GENERATED_DIR}/header-check)
  file(MAKE_DIRECTORY ${_work})
  # No access control: a private constructor does not stop the probe.
  set(_args ${MIREL_SDK_HEADER_FLAGS} -Wno-everything -Xclang -fno-access-control)
  foreach(dir IN LISTS include_dirs)
    list(APPEND _args -I${dir})
  endforeach()
  list(GET include_dirs 0 _sdk_header_dir)
  if(EXISTS ${_sdk_header_dir}/MirelPlayer.h)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sdk_header_dir}/MirelPlayer.h)
  endif()

  # One pass: a class derived from the player and exported makes clang lay out the
  # player's table; the source is laid out by sizeof; the static entries are
  # called, so their declared names show in the output.
  file(WRITE ${_work}/layout.cpp "#include \"MirelPlayer.h\"\n"
       "struct __declspec(dllexport) MirelTableProbe : vantic_player::MirelPlayer { virtual void mirel_table_end(); };\n"
       "void MirelTableProbe::mirel_table_end() {}\n"
       "unsigned mirel_url_source_layout = sizeof(vantic_player::QRTUrlSource) + alignof(vantic_player::QRTUrlSource);\n"
       "struct MirelAny { template <class T> operator T() const { return static_cast<T>(0); } "
       "template <class T> operator T*() const { return nullptr; } };\n"
       "struct MirelPlacement {};\n"
       "inline void* operator new(decltype(sizeof 0), MirelPlacement, void* at) noexcept { return at; }\n"
       "inline void operator delete(void*, MirelPlacement, void*) noexcept {}\n"
       "extern \"C\" void mirel_static_entries(void* at) {\n"
       "  using namespace vantic_player;\n"
       "  MirelPlayer::CreatePlayer();\n"
       "  MirelPlayer::enableLog(MirelAny{});\n"
       "  MirelPlayer::setLogCallback(MirelAny{}, MirelAny{});\n"
       "  QRTUrlSource* source = new (MirelPlacement{}, at) QRTUrlSource();\n"
       "  source->setUrl(MirelAny{});\n"
       "  source->QRTUrlSource::~QRTUrlSource();\n}\n")
  execute_process(COMMAND ${MIREL_SDK_LAYOUT_CLANG} ${_args} -S -emit-llvm -o ${_work}/layout.ll
                          -Xclang -fdump-record-layouts -Xclang -fdump-vtable-layouts ${_work}/layout.cpp
                  OUTPUT_VARIABLE _layout ERROR_VARIABLE _layout_error RESULT_VARIABLE _layout_result)
  if(NOT _layout_result EQUAL 0)
    message(FATAL_ERROR "${what}: clang in MSVC mode cannot read MirelPlayer.h in '${include_dirs}' "
            "(with mingw-w64's Windows headers and GCC's C++ library headers; add the folders its own "
            "includes need):\n${_layout_error}")
  endif()
  file(READ ${_work}/layout.ll _ir)

  # --- The player's table.
  string(REGEX MATCHALL "VFTable for '[^'\n]*'( in '[^'\n]*')? \\([0-9]+ entr[a-z]+\\)\\.\n( +[0-9]+ \\| [^\n]*\n)*"
         _tables "${_layout}")
  set(_table "")
  set(_titles)
  foreach(t IN LISTS _tables)
    if(t MATCHES "^(VFTable for ('vantic_player::MirelPlayer'|'[^'\n]*' in 'vantic_player::MirelPlayer') )")
      list(APPEND _titles "${CMAKE_MATCH_1}")
      set(_table "${t}")
    endif()
  endforeach()
  # clang prints a table each time it lays one out.
  list(REMOVE_DUPLICATES _titles)
  list(LENGTH _titles _tables_of_player)
  set(_problems "")
  if(_tables_of_player EQUAL 0)
    string(APPEND _problems "  the header's vantic_player::MirelPlayer has no virtual operations; the wrapper "
           "calls fourteen of them by their positions in its virtual table\n")
  elseif(_tables_of_player GREATER 1)
    string(APPEND _problems "  the header's vantic_player::MirelPlayer has ${_tables_of_player} virtual tables "
           "(more than one base with virtual functions); the wrapper calls one table by position\n")
  endif()
  string(REGEX MATCHALL " +[0-9]+ \\| [^\n]*" _entries "${_table}")
  set(_count 0)
  set(_source_at "")
  foreach(e IN LISTS _entries)
    string(REGEX MATCH "^ +([0-9]+) \\| (.*)$" _ "${e}")
    set(_n ${CMAKE_MATCH_1})
    set(_text "${CMAKE_MATCH_2}")
    # Notes clang adds ([pure], [scalar deleting], adjustments) are not the signature.
    string(REGEX REPLACE "( \\[[^]]*\\])+$" "" _sig "${_text}")
    set(_entry_${_n} "${_sig}")
    set(_entry_note_${_n} "")
    if(_text MATCHES "\\[scalar deleting\\]|::~")
      set(_entry_note_${_n} "destructor")
    endif()
    math(EXPR _count "${_n} + 1")
    if(NOT _source_at AND _sig MATCHES "\\((const )?(vantic_player::)?QRTUrlSource( const)? ?[*&]\\)")
      set(_source_at ${_n})
    endif()
  endforeach()

  # The header's name at each position the wrapper calls, for the compiled check.
  set(_names "// Made by configure from clang's layout of the player's table.\n")
  foreach(op IN LISTS MIREL_SDK_OPERATIONS)
    string(REPLACE ":" ";" op "${op}")
    list(GET op 0 _p)
    list(GET op 2 _slot)
    set(_where "position ${_p} (wrapper slot ${_slot})")
    if(_p GREATER_EQUAL _count)
      if(_tables_of_player EQUAL 1)
        string(APPEND _problems "  ${_where}: the header's table has only ${_count} entries\n")
      endif()
    elseif(_entry_note_${_p} STREQUAL "destructor")
      string(APPEND _problems "  ${_where}: the header puts the player's virtual destructor there\n")
    elseif(_entry_${_p} MATCHES "^(.*[ *&])([^ *&(]+)::([A-Za-z_][A-Za-z_0-9]*)\\((.*)\\)( const)?( volatile)?$")
      string(APPEND _names "MIREL_SDK_CHECK_OPERATION(${_p}, ${CMAKE_MATCH_3})\n")
    else()
      string(APPEND _problems "  ${_where}: configure cannot read the header's entry there, '${_entry_${_p}}'\n")
    endif()
  endforeach()
  file(WRITE ${_work}/mirel_sdk_check_names.h "${_names}")
  # The check's own verdict on each named operation; its other statements (the
  # source's room, the static entries) configure states below with the figures.
  execute_process(COMMAND ${MIREL_SDK_LAYOUT_CLANG} ${_args} -fsyntax-only -ferror-limit=0 -I${_work}
                          -I${MIREL_SDK_GENERATED_DIR} ${MIREL_SDK_CHECK_SOURCE}
                  ERROR_VARIABLE _check_error RESULT_VARIABLE _check_result)
  # The check's messages are sentences: keep their semicolons out of CMake's lists.
  string(REPLACE ";" "," _check_error "${_check_error}")
  string(REGEX MATCHALL "static assertion failed[^\n]*: (MirelPlayer::|QRTUrlSource::|_QRTLogLevel)[^\n]*"
         _failed "${_check_error}")
  foreach(f IN LISTS _failed)
    string(REGEX REPLACE "^[^\n]*: ((MirelPlayer::|QRTUrlSource::|_QRTLogLevel)[^\n]*)$" "\\1" f "${f}")
    # Where the host meets it: the wrapper's slot that forwards to that position.
    if(f MATCHES "^MirelPlayer::[A-Za-z_0-9]+ \\(position ([0-9]+)\\)")
      set(_at ${CMAKE_MATCH_1})
      foreach(op IN LISTS MIREL_SDK_OPERATIONS)
        string(REPLACE ":" ";" op "${op}")
        list(GET op 0 _p)
        list(GET op 2 _slot)
        if(_p EQUAL _at)
          string(APPEND f " (the wrapper's slot ${_slot} calls it)")
        endif()
      endforeach()
    endif()
    string(APPEND _problems "  ${f}\n")
  endforeach()
  if(NOT _check_result EQUAL 0 AND NOT _failed AND NOT _check_error MATCHES "static assertion failed")
    string(APPEND _problems "  configure cannot read the player's operations through the compiled check:\n"
           "${_check_error}\n")
  endif()
  set(_moved "")
  if(_source_at AND NOT _source_at EQUAL 4)
    math(EXPR _shift "${_source_at} - 4")
    string(CONCAT _moved "The header's operation that takes the URL source is at position ${_source_at}, not 4: the table "
        "moved by ${_shift} (a newer SDK with other virtual functions before the ones the wrapper calls). ")
  endif()
  if(_problems)
    message(FATAL_ERROR "${what}: MirelPlayer.h does not give what mirelplayer_wrapper.dll calls (table "
            "positions counted from 0, the destructor where it stands):\n${_problems}${_moved}"
            "The wrapper calls fixed positions with __thiscall: built as it is against this SDK it would call the "
            "wrong operations or corrupt the host's stack. This SDK needs a wrapper built for its table.")
  endif()
  message(STATUS "${what}: the player's virtual table holds the fourteen operations the wrapper calls "
          "at their positions, __thiscall, with the arguments it passes")

  # --- The static entries, as the header declares them.
  if(MIREL_SDK_CHECK_NAMES)
    string(REGEX MATCHALL "(declare|define)[^@\n]*@(\"[^\"]+\"|[^ (\n]+)\\(" _decls "${_ir}")
    set(_declared)
    foreach(d IN LISTS _decls)
      string(REGEX MATCH "@\"?([^\"(]+)\"?\\($" _ "${d}")
      list(APPEND _declared "${CMAKE_MATCH_1}")
    endforeach()
    set(_marker_CreatePlayer "?CreatePlayer@MirelPlayer@vantic_player@@")
    set(_marker_enableLog "?enableLog@MirelPlayer@vantic_player@@")
    set(_marker_setLogCallback "?setLogCallback@MirelPlayer@vantic_player@@")
    set(_marker_UrlSourceConstructor "??0QRTUrlSource@vantic_player@@")
    set(_marker_UrlSourceDestructor "??1QRTUrlSource@vantic_player@@")
    set(_marker_setUrl "?setUrl@QRTUrlSource@vantic_player@@")
    set(_static_problems "")
    foreach(key IN LISTS MIREL_SDK_KEYS)
      set(_in_header "")
      foreach(name IN LISTS _declared)
        string(FIND "${name}" "${_marker_${key}}" _at)
        if(_at EQUAL 0)
          set(_in_header "${name}")
        endif()
      endforeach()
      if(_in_header AND NOT _in_header STREQUAL MIREL_SDK_NAME_${key})
        mirel_demangled("${_in_header}" _h)
        mirel_demangled("${MIREL_SDK_NAME_${key}}" _d)
        string(APPEND _static_problems "  ${key}: the header declares ${_h}\n    the DLL exports ${_d}\n")
      endif()
    endforeach()
    if(_static_problems)
      message(FATAL_ERROR "${what}: MirelPlayer.h does not declare the static entries the DLL exports; it is not "
              "the header that DLL was built from:\n${_static_problems}")
    endif()
  endif()

  # --- The source's room.
  set(_url_source_size "")
  foreach(kind class struct)
    string(FIND "${_layout}" "| ${kind} vantic_player::QRTUrlSource\n" _at)
    if(_at GREATER_EQUAL 0)
      string(SUBSTRING "${_layout}" ${_at} -1 _record)
      if(_record MATCHES "\\[sizeof=([0-9]+), align=([0-9]+)")
        set(_url_source_size ${CMAKE_MATCH_1})
        set(_url_source_align ${CMAKE_MATCH_2})
        string(FIND "${_record}" "[sizeof=" _end)
        string(SUBSTRING "${_record}" 0 ${_end} _record)
      endif()
      break()
    endif()
  endforeach()
  if(NOT _url_source_size)
    message(FATAL_ERROR "${what}: clang in MSVC mode cannot lay out vantic_player::QRTUrlSource "
            "from MirelPlayer.h in '${include_dirs}'")
  endif()
  set(_basis "as clang lays it out for MSVC")
  if(_record MATCHES "std::")
    # GCC's C++ library is not MSVC's: members of its types have other sizes.
    if(NOT MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT)
      message(FATAL_ERROR "${what}: the SDK's QRTUrlSource holds members of C++ standard library types, whose "
              "size is that of the library the SDK was built with (MSVC's), which this build host lacks (it "
              "lays them out as ${_url_source_size} bytes with GCC's). Build the package's "
              "check/mirel_sdk_check.cpp with your MSVC against the SDK's header, run it, and configure with "
              "the figures it prints: -DMIREL_PLAYER_SDK_URL_SOURCE_LAYOUT=SIZE:ALIGN")
    endif()
    if(NOT MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT MATCHES "^([1-9][0-9]*):([1-9][0-9]*)$")
      message(FATAL_ERROR "MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT: '${MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT}' is not SIZE:ALIGN")
    endif()
    set(_url_source_size ${CMAKE_MATCH_1})
    set(_url_source_align ${CMAKE_MATCH_2})
    set(_basis "as the compiled check reported it (MIREL_PLAYER_SDK_URL_SOURCE_LAYOUT)")
  endif()
  if(_url_source_size GREATER MIREL_URL_SOURCE_ROOM OR _url_source_align GREATER MIREL_URL_SOURCE_ALIGNMENT)
    math(EXPR _room_needed "(${_url_source_size} + ${MIREL_URL_SOURCE_ALIGNMENT} - 1) / ${MIREL_URL_SOURCE_ALIGNMENT} * ${MIREL_URL_SOURCE_ALIGNMENT}")
    set(_remedy "configure with -DMIREL_URL_SOURCE_ROOM=${_room_needed} or more")
    if(_url_source_align GREATER MIREL_URL_SOURCE_ALIGNMENT)
      set(_remedy "the module aligns it to ${MIREL_URL_SOURCE_ALIGNMENT} only")
    endif()
    message(FATAL_ERROR "${what}: the SDK's QRTUrlSource is ${_url_source_size} bytes aligned to "
            "${_url_source_align} (${_basis}); it does not fit the room of ${MIREL_URL_SOURCE_ROOM} bytes aligned to "
            "${MIREL_URL_SOURCE_ALIGNMENT} that SetUrl reserves for it: ${_remedy}")
  endif()
  message(STATUS "${what}: QRTUrlSource is ${_url_source_size} bytes aligned to ${_url_source_align}, "
          "within the ${MIREL_URL_SOURCE_ROOM} bytes SetUrl reserves")
endfunction()
