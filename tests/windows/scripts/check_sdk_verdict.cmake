# mirelprobe.exe --check-sdk under Wine against one SDK: its exit status and what
# it says (standard output and error together, CMake's line breaks undone).
# cmake -DWINE_RUN= -DPROBE= -DSDK= -DEXPECT_STATUS=n -DEXPECT_OUTPUT=regex&&regex... -P this
execute_process(COMMAND ${WINE_RUN} --timeout 60 -- ${PROBE} --check-sdk ${SDK}
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _result)
set(_said "${_out}${_err}")
string(REGEX REPLACE "\n *" " " _said "${_said}")
if(NOT _result EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "--check-sdk exited ${_result}, want ${EXPECT_STATUS}:\n${_out}${_err}")
endif()
string(REPLACE "&&" ";" _wanted "${EXPECT_OUTPUT}")
foreach(want IN LISTS _wanted)
  if(NOT _said MATCHES "${want}")
    message(FATAL_ERROR "--check-sdk does not say '${want}':\n${_out}${_err}")
  endif()
endforeach()
message(STATUS "${_out}${_err}")
