# mirelprobe.exe --check-sdk under Wine against the stand-ins.
# cmake -DWINE_RUN= -DPROBE= -DSDK= -DROOM= -DVARIANT= -DLACKING= -DLARGE= -DNOT_PE= -P this
function(check_sdk name status)
  execute_process(COMMAND ${WINE_RUN} --timeout 60 -- ${PROBE} --check-sdk ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  if(NOT result EQUAL status)
    message(SEND_ERROR "${name}: exit status ${result}, want ${status}\n${out}${err}")
  endif()
  set(check_out "${out}" PARENT_SCOPE)
  set(check_err "${err}" PARENT_SCOPE)
endfunction()
function(expect name text regex)
  if(NOT text MATCHES "${regex}")
    message(SEND_ERROR "${name}: no '${regex}' in:\n${text}")
  endif()
endfunction()

# No FILE: the MirelPlayer.dll beside the tool, the stand-in.
check_sdk("the DLL beside the tool" 0)
expect("the DLL beside the tool" "${check_out}" "all six entries are exported under the spellings this build imports")
expect("the DLL beside the tool" "${check_out}"
       "QRTUrlSource: the SDK's constructor, setUrl and destructor touched [0-9]+ of the ${ROOM} bytes")
string(REGEX MATCH "touched ([0-9]+) of" _ "${check_out}")
# The stand-in's source holds a few hundred bytes of its own.
if(NOT CMAKE_MATCH_1 GREATER 400 OR NOT CMAKE_MATCH_1 LESS 768)
  message(SEND_ERROR "the stand-in's source measured ${CMAKE_MATCH_1} bytes")
endif()
check_sdk("the stand-in by name" 0 ${SDK})

check_sdk("another spelling" 10 ${VARIANT})
expect("another spelling" "${check_out}" "variant  enableLog +static void enableLog\\(::_QRTLogLevel\\)")
expect("another spelling" "${check_out}"
       "variant  setLogCallback +static void setLogCallback\\(void \\(__cdecl\\*\\)\\(void\\*, ::_QRTLogLevel, const char\\*\\), void\\*\\)")
expect("another spelling" "${check_out}" "2 under another spelling, 0 missing")

# The source configure lays out at 1508 bytes from its header measures the same.
check_sdk("a large source" 0 ${LARGE})
expect("a large source" "${check_out}" "touched 1508 of the ${ROOM} bytes the wrapper reserves")

check_sdk("a lacking SDK" 10 ${LACKING})
expect("a lacking SDK" "${check_out}" "missing  setUrl +[?]setUrl@QRTUrlSource@vantic_player@@QAEXPBD@Z")
expect("a lacking SDK" "${check_out}"
       "closest: [?][?]0QRTUrlSource@vantic_player@@QAE@XZ  \\(public: __thiscall vantic_player::QRTUrlSource::QRTUrlSource\\(void\\)\\)")

check_sdk("not a DLL" 12 ${NOT_PE})
expect("not a DLL" "${check_err}" "not a PE file \\(no MZ header\\)")
