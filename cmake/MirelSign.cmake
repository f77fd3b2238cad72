# Run by CPack once it has laid out the install tree, before it zips it. With
# MIREL_SIGN_CERT and MIREL_SIGN_KEY in the environment (PEM files; tools/make-package
# --sign sets them), every PE file of the tree gets an Authenticode signature
# (SHA-256) by osslsigncode, without a time stamp: no time-stamp server is
# reachable from the build. Without them the tree stays as it is.
if("$ENV{MIREL_SIGN_CERT}" STREQUAL "" AND "$ENV{MIREL_SIGN_KEY}" STREQUAL "")
  return()
endif()
foreach(var MIREL_SIGN_CERT MIREL_SIGN_KEY)
  if(NOT EXISTS "$ENV{${var}}")
    message(FATAL_ERROR "${var}: '$ENV{${var}}' does not exist")
  endif()
endforeach()
# The one configure found (MirelPackage.cmake).
if(NOT CPACK_MIREL_OSSLSIGNCODE)
  message(FATAL_ERROR "signing needs osslsigncode, which configure did not find")
endif()

# A PE file: "MZ", and "PE\0\0" where its DOS header's e_lfanew points.
function(mirel_is_pe file out)
  set(${out} FALSE PARENT_SCOPE)
  file(READ "${file}" _head LIMIT 64 HEX)
  string(LENGTH "${_head}" _length)
  if(_length LESS 128 OR NOT _head MATCHES "^4d5a")
    return()
  endif()
  string(SUBSTRING "${_head}" 120 8 _lfanew)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" _lfanew "${_lfanew}")
  math(EXPR _offset "0x${_lfanew}")
  file(READ "${file}" _signature OFFSET ${_offset} LIMIT 4 HEX)
  if(_signature STREQUAL "50450000")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(_signed 0)
foreach(file IN LISTS _files)
  mirel_is_pe("${file}" _pe)
  if(NOT _pe)
    continue()
  endif()
  execute_process(COMMAND ${CPACK_MIREL_OSSLSIGNCODE} sign -certs "$ENV{MIREL_SIGN_CERT}" -key "$ENV{MIREL_SIGN_KEY}"
                          -h sha256 -n "${CPACK_PACKAGE_NAME}" -in "${file}" -out "${file}.signed"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "osslsigncode could not sign ${file}:\n${_out}")
  endif()
  file(RENAME "${file}.signed" "${file}")
  math(EXPR _signed "${_signed} + 1")
  message(STATUS "signed ${file}")
endforeach()
if(_signed EQUAL 0)
  message(FATAL_ERROR "no PE file to sign in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
