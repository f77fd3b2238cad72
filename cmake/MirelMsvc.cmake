# Binaries built as MSVC builds them, for the parts of the tests that play an
# MSVC-built neighbour (the host, the player SDK): clang in MSVC mode without a C
# run-time, linked by lld-link against mingw's KERNEL32 import library.
find_program(MIREL_CLANG clang-19 REQUIRED)
find_program(MIREL_LLD_LINK lld-link-19 REQUIRED)

set(MIREL_MSVC_COMPILE_FLAGS --target=i686-pc-windows-msvc -std=c++17 -ffreestanding -fno-rtti
    -fno-stack-protector -O1 -Wall -Wextra -Werror)

# mirel_msvc_binary(TARGET name OUTPUT file SOURCES ... ENTRY symbol [DLL] [IMPLIB file]
#                   [EH_SOURCES ...] [INCLUDES dir ...] [DEFINES D ...] [FLAGS ...]
#                   [LINK file ...] [DEPENDS ...])
# Adds target `name` (built by ALL) that compiles SOURCES and links OUTPUT, a
# console program or (DLL) a DLL. Without an -fexceptions in FLAGS, no exceptions,
# but for EH_SOURCES, which are compiled with C++ exceptions.
function(mirel_msvc_binary)
  cmake_parse_arguments(M "DLL" "TARGET;OUTPUT;ENTRY;IMPLIB" "SOURCES;EH_SOURCES;INCLUDES;DEFINES;FLAGS;LINK;DEPENDS"
                        ${ARGN})
  set(_flags ${MIREL_MSVC_COMPILE_FLAGS} ${M_FLAGS})
  foreach(dir IN LISTS M_INCLUDES)
    list(APPEND _flags -I${dir})
  endforeach()
  foreach(def IN LISTS M_DEFINES)
    list(APPEND _flags -D${def})
  endforeach()
  set(_objs)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${M_TARGET}.dir)
  foreach(src IN LISTS M_SOURCES M_EH_SOURCES)
    get_filename_component(_base ${src} NAME_WE)
    set(_obj ${CMAKE_CURRENT_BINARY_DIR}/${M_TARGET}.dir/${_base}.obj)
    set(_eh -fexceptions -fcxx-exceptions)
    if(NOT src IN_LIST M_EH_SOURCES AND NOT "-fexceptions" IN_LIST M_FLAGS)
      set(_eh -fno-exceptions)
    endif()
    add_custom_command(OUTPUT ${_obj}
      COMMAND ${MIREL_CLANG} ${_flags} ${_eh} -MD -MF ${_obj}.d -c ${src} -o ${_obj}
      DEPENDS ${src} ${M_DEPENDS}
      DEPFILE ${_obj}.d
      COMMENT "Compiling ${_base} as MSVC does"
      VERBATIM)
    list(APPEND _objs ${_obj})
  endforeach()
  get_filename_component(_out_dir ${M_OUTPUT} DIRECTORY)
  file(MAKE_DIRECTORY ${_out_dir})
  # /Brepro: the time stamp a hash of the output, so the test kit's stand-in is the
  # same in every build.
  set(_link /nologo /nodefaultlib /safeseh:no /Brepro /entry:${M_ENTRY} /out:${M_OUTPUT})
  set(_outputs ${M_OUTPUT})
  if(M_DLL)
    list(APPEND _link /dll)
  else()
    list(APPEND _link /subsystem:console)
  endif()
  if(M_IMPLIB)
    list(APPEND _link /implib:${M_IMPLIB})
    list(APPEND _outputs ${M_IMPLIB})
  endif()
  set(_link_files)
  set(_link_deps)
  foreach(item IN LISTS M_LINK)
    if(TARGET ${item})
      list(APPEND _link_files $<TARGET_LINKER_FILE:${item}>)
      list(APPEND _link_deps ${item})
    else()
      list(APPEND _link_files ${item})
      list(APPEND _link_deps ${item})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${_outputs}
    COMMAND ${MIREL_LLD_LINK} ${_link} ${_objs} ${CMAKE_FIND_ROOT_PATH}/lib/libkernel32.a ${_link_files}
    DEPENDS ${_objs} ${_link_deps}
    COMMENT "Linking ${M_OUTPUT} as MSVC does"
    VERBATIM)
  add_custom_target(${M_TARGET} ALL DEPENDS ${_outputs})
endfunction()
