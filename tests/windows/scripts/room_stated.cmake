# Fails unless each of FILES (a list) states the default room for the SDK's
# QRTUrlSource as "ROOM bytes aligned to ALIGNMENT", however the lines wrap.
# cmake -DROOM= -DALIGNMENT= -DFILES= -P this
foreach(file IN LISTS FILES)
  file(READ ${file} _text)
  string(REGEX REPLACE "[ \t\r\n]+" " " _text "${_text}")
  string(FIND "${_text}" "${ROOM} bytes aligned to ${ALIGNMENT}" _at)
  if(_at LESS 0)
    message(SEND_ERROR "${file} does not state the room as '${ROOM} bytes aligned to ${ALIGNMENT}'")
  endif()
endforeach()
