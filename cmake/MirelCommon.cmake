# Flags and helpers shared by every target of the project.

# Warnings are errors everywhere; the flags go on each target so that system headers stay quiet.
function(mirel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

if(MIREL_SANITIZE AND NOT WIN32)
  list(JOIN MIREL_SANITIZE "," _mirel_san)
  add_compile_options(-fsanitize=${_mirel_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_mirel_san})
endif()

if(MIREL_FUZZ)
  # Library code gets coverage instrumentation; only the fuzzer binaries link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Self-contained DLL and programs: no libgcc, libstdc++ or winpthread DLL beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Platform-free sources build everywhere; *_win.cpp only into Windows binaries,
# *_native.cpp only into the native build (stand-ins for the Windows calls).
function(mirel_collect_sources out dir)
  file(GLOB _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(_keep)
  foreach(f IN LISTS _all)
    if(f MATCHES "_win\\.cpp$")
      if(WIN32)
        list(APPEND _keep ${f})
      endif()
    elseif(f MATCHES "_native\\.cpp$")
      if(NOT WIN32)
        list(APPEND _keep ${f})
      endif()
    else()
      list(APPEND _keep ${f})
    endif()
  endforeach()
  set(${out} ${_keep} PARENT_SCOPE)
endfunction()
