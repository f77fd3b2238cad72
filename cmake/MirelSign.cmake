# Run by CPack once it has laid out the install tree, before it zips it. When the
# environment names a signing identity (tools/make-package --sign or --sign-pkcs12
# sets it), every PE file of the tree gets an Authenticode signature (SHA-256) by
# osslsigncode; without one the tree stays as it is.
#   MIREL_SIGN_CERT, MIREL_SIGN_KEY   the certificate and its private key, PEM files;
#                                     the key may be protected by a passphrase
#   MIREL_SIGN_PKCS12                 or both in one PKCS#12 file
#   MIREL_SIGN_PASSPHRASE_FILE        the passphrase: the first line of this file,
#   MIREL_SIGN_PASSPHRASE_ENV         or the value of the variable this names
#   MIREL_SIGN_TIMESTAMP_URL          an RFC 3161 time-stamp server; without it the
#                                     signature carries no time stamp
# The passphrase reaches osslsigncode through a file or a pipe (-readpass), never
# its command line, where any user of the machine could read it.
# cmake/MirelPackageOptions.cmake decides whether the package is signed.
if(NOT CPACK_MIREL_SIGNED)
  return()
endif()
if(NOT CPACK_MIREL_OSSLSIGNCODE)
  message(FATAL_ERROR "signing needs osslsigncode, which configure did not find")
endif()

set(_identity)
if(NOT "$ENV{MIREL_SIGN_PKCS12}" STREQUAL "")
  if(NOT "$ENV{MIREL_SIGN_CERT}$ENV{MIREL_SIGN_KEY}" STREQUAL "")
    message(FATAL_ERROR "MIREL_SIGN_PKCS12 and MIREL_SIGN_CERT/MIREL_SIGN_KEY: give one identity")
  endif()
  set(_files MIREL_SIGN_PKCS12)
  set(_identity -pkcs12 "$ENV{MIREL_SIGN_PKCS12}")
else()
  set(_files MIREL_SIGN_CERT MIREL_SIGN_KEY)
  set(_identity -certs "$ENV{MIREL_SIGN_CERT}" -key "$ENV{MIREL_SIGN_KEY}")
endif()
foreach(var IN LISTS _files)
  if(NOT EXISTS "$ENV{${var}}")
    message(FATAL_ERROR "${var}: '$ENV{${var}}' does not exist")
  endif()
endforeach()

set(_pass_file "$ENV{MIREL_SIGN_PASSPHRASE_FILE}")
set(_pass_env "$ENV{MIREL_SIGN_PASSPHRASE_ENV}")
set(_pipe)
if(NOT _pass_file STREQUAL "" AND NOT _pass_env STREQUAL "")
  message(FATAL_ERROR "MIREL_SIGN_PASSPHRASE_FILE and MIREL_SIGN_PASSPHRASE_ENV: give one passphrase")
elseif(NOT _pass_file STREQUAL "")
  if(NOT EXISTS "${_pass_file}")
    message(FATAL_ERROR "MIREL_SIGN_PASSPHRASE_FILE: '${_pass_file}' does not exist")
  endif()
  list(APPEND _identity -readpass "${_pass_file}")
elseif(NOT _pass_env STREQUAL "")
  if(NOT _pass_env MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR NOT DEFINED ENV{${_pass_env}})
    message(FATAL_ERROR "MIREL_SIGN_PASSPHRASE_ENV: no variable '${_pass_env}' in the environment")
  endif()
  # printenv writes the value into the pipe; only the variable's name is on a command line.
  set(_pipe sh -c "printenv \"$0\" | exec \"$@\"" "${_pass_env}")
  list(APPEND _identity -readpass /dev/stdin)
elseif(NOT "$ENV{MIREL_SIGN_KEY}" STREQUAL "")
  # An encrypted key with no passphrase would have OpenSSL prompt on the terminal.
  file(STRINGS "$ENV{MIREL_SIGN_KEY}" _encrypted REGEX "ENCRYPTED" LIMIT_COUNT 1)
  if(_encrypted)
    message(FATAL_ERROR "MIREL_SIGN_KEY is protected by a passphrase: name it by MIREL_SIGN_PASSPHRASE_FILE "
                        "or MIREL_SIGN_PASSPHRASE_ENV")
  endif()
endif()
set(_timestamp)
if(NOT "$ENV{MIREL_SIGN_TIMESTAMP_URL}" STREQUAL "")
  set(_timestamp -ts "$ENV{MIREL_SIGN_TIMESTAMP_URL}")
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
list(SORT _files)
set(_signed 0)
foreach(file IN LISTS _files)
  mirel_is_pe("${file}" _pe)
  if(NOT _pe)
    continue()
  endif()
  execute_process(COMMAND ${_pipe} ${CPACK_MIREL_OSSLSIGNCODE} sign ${_identity} -h sha256 ${_timestamp}
                          -n "${CPACK_PACKAGE_NAME}" -in "${file}" -out "${file}.signed"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    file(REMOVE "${file}.signed")
    message(FATAL_ERROR "osslsigncode could not sign ${file}:\n${_out}")
  endif()
  file(RENAME "${file}.signed" "${file}")
  math(EXPR _signed "${_signed} + 1")
  message(STATUS "signed ${file}")
endforeach()
if(_signed EQUAL 0)
  message(FATAL_ERROR "no PE file to sign in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
