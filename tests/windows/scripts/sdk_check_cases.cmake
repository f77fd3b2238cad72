cmake_minimum_required(VERSION 3.25)
# The compiled check's rules case by case: for each named case a MirelPlayer.h of
# the stand-in's shape with one declaration changed, compiled with the check in
# MSVC mode (syntax only); the check must accept it, or refuse it with an error
# matching the case's regex. Every case runs; the failures are listed by name.
# cmake -DCLANG= "-DFLAGS=..." -DSOURCE= -DGENERATED= -DWORK= -DOPERATIONS=position:takes:slot,... -P this
# The forwarded positions, and what each takes, from the build's list of operations.
string(REPLACE "," ";" _operations "${OPERATIONS}")
set(_forwarded "")
set(_values "")
set(_source "")
foreach(op IN LISTS _operations)
  string(REPLACE ":" ";" _fields "${op}")
  list(GET _fields 0 _position)
  list(GET _fields 1 _takes)
  list(APPEND _forwarded ${_position})
  if(_takes STREQUAL "value")
    list(APPEND _values ${_position})
  elseif(_takes STREQUAL "source")
    set(_source ${_position})
  endif()
endforeach()
if(NOT _forwarded OR NOT _source)
  message(FATAL_ERROR "OPERATIONS: '${OPERATIONS}' names no forwarded operations with a source")
endif()

# check_case(name regex-or-empty [POSITION n DECLARATION text] [STATIC text] [SOURCE_MEMBERS text]):
# the declarations without their semicolon.
set(_failures "")
string(ASCII 59 _semicolon)
function(check_case name regex)
  cmake_parse_arguments(C "" "POSITION;DECLARATION;STATIC;SOURCE_MEMBERS" "" ${ARGN})
  set(_ops "")
  foreach(n RANGE 0 40)
    if(C_POSITION AND n EQUAL C_POSITION)
      string(APPEND _ops "  ${C_DECLARATION}${_semicolon}\n")
    elseif(n EQUAL _source)
      string(APPEND _ops "  virtual void op${n}(QRTUrlSource* source);\n")
    elseif(n IN_LIST _values)
      string(APPEND _ops "  virtual void op${n}(unsigned int value);\n")
    else()
      string(APPEND _ops "  virtual void op${n}();\n")
    endif()
  endforeach()
  set(_statics "  static void enableLog(_QRTLogLevel level);\n")
  if(C_STATIC)
    set(_statics "  ${C_STATIC}${_semicolon}\n")
  endif()
  set(_dir ${WORK}/${name})
  file(MAKE_DIRECTORY ${_dir})
  file(WRITE ${_dir}/MirelPlayer.h "#pragma once\nnamespace vantic_player {\n"
       "enum _QRTLogLevel { QRTLogOff = 0 };\nclass QRTUrlSource;\nstruct QRTInfo { int width, height, rate; };\n"
       "class MirelPlayer {\n public:\n  static MirelPlayer* CreatePlayer();\n${_statics}"
       "  static void setLogCallback(void (*callback)(void*, int, const char*), void* userData);\n${_ops}};\n"
       "class QRTUrlSource {\n public:\n  QRTUrlSource();\n  virtual ~QRTUrlSource();\n"
       "  void setUrl(const char* url);\n ${C_SOURCE_MEMBERS}${_semicolon}\n};\n}\n")
  set(_names "")
  foreach(n IN LISTS _forwarded)
    string(APPEND _names "MIREL_SDK_CHECK_OPERATION(${n}, op${n})\n")
  endforeach()
  file(WRITE ${_dir}/mirel_sdk_check_names.h "${_names}")
  # The names file beside a copy of the check, as a host team puts it.
  configure_file(${SOURCE} ${_dir}/mirel_sdk_check.cpp COPYONLY)
  execute_process(COMMAND ${CLANG} ${FLAGS} -fsyntax-only -I${_dir} -I${GENERATED} ${_dir}/mirel_sdk_check.cpp
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
  string(REPLACE ";" "," _out "${_out}")
  string(REGEX REPLACE "\n *" " " _said "${_out}")
  if(regex STREQUAL "")
    if(NOT _result EQUAL 0)
      set(_failures "${_failures}${name}: refused, want accepted:\n${_out}\n" PARENT_SCOPE)
    endif()
  elseif(_result EQUAL 0)
    set(_failures "${_failures}${name}: accepted, want refused with '${regex}'\n" PARENT_SCOPE)
  elseif(NOT _said MATCHES "${regex}")
    set(_failures "${_failures}${name}: refused without '${regex}':\n${_out}\n" PARENT_SCOPE)
  endif()
endfunction()

check_case(as-the-wrapper-calls "")
check_case(bool-result "" POSITION 8 DECLARATION "virtual bool op8()")
check_case(float-value "" POSITION 22 DECLARATION "virtual void op22(float value)")
check_case(const-source-reference "" POSITION 4 DECLARATION "virtual void op4(const QRTUrlSource& source)")
check_case(const-member "" POSITION 9 DECLARATION "virtual void op9() const")
check_case(float-result "MirelPlayer::op5 \\(position 5\\): its result would be left on the FPU stack"
  POSITION 5 DECLARATION "virtual float op5()")
check_case(class-result "MirelPlayer::op6 \\(position 6\\): its result would be left on the FPU stack or in memory"
  POSITION 6 DECLARATION "virtual QRTInfo op6()")
check_case(fastcall "MirelPlayer::op7 \\(position 7\\): not __thiscall"
  POSITION 7 DECLARATION "virtual void __fastcall op7()")
check_case(cdecl-value "MirelPlayer::op38 \\(position 38\\): not __thiscall"
  POSITION 38 DECLARATION "virtual void __cdecl op38(unsigned int value)")
check_case(double-value "MirelPlayer::op13 \\(position 13\\): the wrapper passes one 32-bit value"
  POSITION 13 DECLARATION "virtual void op13(double value)")
check_case(wide-value "MirelPlayer::op36 \\(position 36\\): the wrapper passes one 32-bit value"
  POSITION 36 DECLARATION "virtual void op36(long long value)")
check_case(two-values "MirelPlayer::op32 \\(position 32\\): the wrapper passes one 32-bit value"
  POSITION 32 DECLARATION "virtual void op32(int a, int b)")
check_case(value-where-none "MirelPlayer::op10 \\(position 10\\): takes arguments, the wrapper passes none"
  POSITION 10 DECLARATION "virtual void op10(int stopMode)")
check_case(source-by-pointer-to-text "MirelPlayer::op4 \\(position 4\\): the wrapper passes the address of a QRTUrlSource"
  POSITION 4 DECLARATION "virtual void op4(const char* url)")
check_case(stdcall-static "MirelPlayer::enableLog: the wrapper calls it as __cdecl"
  STATIC "static void __stdcall enableLog(_QRTLogLevel level)")
check_case(source-past-the-room "QRTUrlSource: larger than the room SetUrl reserves"
  SOURCE_MEMBERS "char text_[5000]")
check_case(source-aligned-to-32 "QRTUrlSource: needs a stricter alignment"
  SOURCE_MEMBERS "alignas(32) char text_[64]")
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
