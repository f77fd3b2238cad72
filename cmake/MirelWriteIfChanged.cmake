# A generated file is written only when its text changes, so that nothing that
# depends on it rebuilds for nothing; its text is written as it is (decorated
# names are full of '@'). Used at configure time and by scripts run with -P.
include_guard(GLOBAL)
function(mirel_write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} _old)
    if(_old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()
