# Builds the module against another MirelPlayer.dll in a build folder of its own.
# cmake -DSOURCE_DIR= -DBINARY_DIR= -DTOOLCHAIN= -DSDK_DLL= [-DSDK_IMPORT_LIB=] [-DSDK_INCLUDE_DIR=]
#       [-DROOM=bytes] [-DSDK_URL_SOURCE_LAYOUT=SIZE:ALIGN] [-DEXPECT_OUTPUT=regex&&regex...] [-DEXPECT_FAILURE=regex&&regex...]
#       [-DCONFIGURE_ONLY=ON] -P this
# Without EXPECT_FAILURE: configure (its output matching every EXPECT_OUTPUT regex),
# then (unless CONFIGURE_ONLY) build the module and the MSVC-layout host, and run
# the import check and the journal test there. With it: configure must fail, its
# output matching every regex.
set(_args -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DMIREL_PLAYER_SDK_DLL=${SDK_DLL})
if(SDK_IMPORT_LIB)
  list(APPEND _args -DMIREL_PLAYER_SDK_IMPORT_LIB=${SDK_IMPORT_LIB})
endif()
if(SDK_INCLUDE_DIR)
  list(APPEND _args -DMIREL_PLAYER_SDK_INCLUDE_DIR=${SDK_INCLUDE_DIR})
endif()
if(ROOM)
  list(APPEND _args -DMIREL_URL_SOURCE_ROOM=${ROOM})
endif()
if(SDK_URL_SOURCE_LAYOUT)
  list(APPEND _args -DMIREL_PLAYER_SDK_URL_SOURCE_LAYOUT=${SDK_URL_SOURCE_LAYOUT})
endif()
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} ${_args} OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
# CMake wraps its messages: matched as one line.
string(REGEX REPLACE "\n *" " " _out "${_out}")
if(EXPECT_FAILURE)
  if(_result EQUAL 0)
    message(FATAL_ERROR "configure accepted ${SDK_DLL}:\n${_out}")
  endif()
  string(REPLACE "&&" ";" _wanted "${EXPECT_FAILURE}")
  foreach(want IN LISTS _wanted)
    if(NOT _out MATCHES "${want}")
      message(FATAL_ERROR "configure's message lacks '${want}':\n${_out}")
    endif()
  endforeach()
  message(STATUS "configure refused ${SDK_DLL} as it should:\n${_out}")
  return()
endif()
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${_out}")
endif()
string(REPLACE "&&" ";" _wanted "${EXPECT_OUTPUT}")
foreach(want IN LISTS _wanted)
  if(NOT _out MATCHES "${want}")
    message(FATAL_ERROR "configure's output lacks '${want}':\n${_out}")
  endif()
endforeach()
if(CONFIGURE_ONLY)
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j4 --target mirelplayer_wrapper player_msvc_host
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "build failed")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY_DIR} --output-on-failure
                        -R "^(wine_prefix|player_msvc_host|sdk_imports_check)$"
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "tests against ${SDK_DLL} failed")
endif()
