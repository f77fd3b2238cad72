# mirelprobe.exe --check-sdk under Wine against one SDK: its exit status and what
# it says (standard output and error together, CMake's line breaks undone).
# Its --json form must give the same status and pass the schema (python3-jsonschema).
# cmake -DWINE_RUN= -DPROBE= -DSDK= -DEXPECT_STATUS=n -DEXPECT_OUTPUT=regex&&regex...
#       -DSCHEMA= -DDOCS=folder -P this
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

execute_process(COMMAND ${WINE_RUN} --timeout 60 -- ${PROBE} --check-sdk --json ${SDK}
                OUTPUT_VARIABLE _json ERROR_QUIET RESULT_VARIABLE _result)
if(NOT _result EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "--check-sdk --json exited ${_result}, want ${EXPECT_STATUS}")
endif()
string(JSON _status GET "${_json}" status)
if(NOT _status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "--check-sdk --json says status ${_status}, want ${EXPECT_STATUS}:\n${_json}")
endif()
file(REMOVE_RECURSE ${DOCS})
file(WRITE ${DOCS}/checkSdk-variant.json "${_json}")
execute_process(COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../../support/validate_schema_docs.py
                        ${SCHEMA} ${DOCS} checkSdk
                OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "--check-sdk --json does not pass the schema:\n${_out}\n${_json}")
endif()
