# Builds the compiled check as a host team would, with clang in MSVC mode against
# one SDK's header, the build's room and operations and the stand-in's names, and
# runs it under Wine.
# cmake -DCLANG= -DLLD_LINK= -DKERNEL32= -DWINE_RUN= -DSOURCE= "-DFLAGS=..." -DINCLUDES=dir;dir -DWORK=
#       [-DEXPECT_FAILURE=regex&&regex...] [-DEXPECT_STATUS=n -DEXPECT_OUTPUT=regex&&regex...] -P this
# With EXPECT_FAILURE the check must not compile, its errors matching every regex.
set(_flags ${FLAGS} -O0 -fno-exceptions -fno-stack-protector -Wall -Wextra -Werror)
foreach(dir IN LISTS INCLUDES)
  list(APPEND _flags -I${dir})
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CLANG} ${_flags} -c ${SOURCE} -o ${WORK}/mirel_sdk_check.obj
                OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
string(REPLACE ";" "," _out "${_out}")
if(EXPECT_FAILURE)
  if(_result EQUAL 0)
    message(FATAL_ERROR "the check compiled against this SDK:\n${_out}")
  endif()
  string(REPLACE "&&" ";" _wanted "${EXPECT_FAILURE}")
  foreach(want IN LISTS _wanted)
    if(NOT _out MATCHES "${want}")
      message(FATAL_ERROR "the check's errors lack '${want}':\n${_out}")
    endif()
  endforeach()
  message(STATUS "the check refused this SDK as it should:\n${_out}")
  return()
endif()
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "the check does not compile:\n${_out}")
endif()
execute_process(COMMAND ${LLD_LINK} /nologo /nodefaultlib /safeseh:no /entry:main /subsystem:console
                        /out:${WORK}/mirel_sdk_check.exe ${WORK}/mirel_sdk_check.obj ${KERNEL32}
                OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "the check does not link:\n${_out}")
endif()
execute_process(COMMAND ${WINE_RUN} --timeout 60 -- ${WORK}/mirel_sdk_check.exe
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _result)
if(NOT _result EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "the check exited ${_result}, want ${EXPECT_STATUS}:\n${_out}${_err}")
endif()
string(REPLACE "&&" ";" _wanted "${EXPECT_OUTPUT}")
foreach(want IN LISTS _wanted)
  if(NOT _out MATCHES "${want}")
    message(FATAL_ERROR "the check's output lacks '${want}':\n${_out}")
  endif()
endforeach()
message(STATUS "${_out}")
