# A host with MSVC's object layout: clang in MSVC mode without a C run-time,
# linked by lld-link against mingw's KERNEL32 and the module's import library.
find_program(MIREL_CLANG_14 clang-14 REQUIRED)
find_program(MIREL_LLD_LINK_14 lld-link-14 REQUIRED)
set(_msvc_host_src ${CMAKE_CURRENT_LIST_DIR}/msvc_host/msvc_host.cpp)
set(_msvc_host_obj ${CMAKE_CURRENT_BINARY_DIR}/player_msvc_host.obj)
set(_msvc_host_exe ${CMAKE_BINARY_DIR}/bin/player_msvc_host.exe)
add_custom_command(OUTPUT ${_msvc_host_obj}
  COMMAND ${MIREL_CLANG_14} --target=i686-pc-windows-msvc -std=c++17 -ffreestanding -fno-exceptions -fno-rtti
          -fno-stack-protector -O1 -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR}/include
          -c ${_msvc_host_src} -o ${_msvc_host_obj}
  DEPENDS ${_msvc_host_src}
          ${CMAKE_CURRENT_LIST_DIR}/player_slots.h
          ${PROJECT_SOURCE_DIR}/include/mirelplayer_wrapper.h
          ${PROJECT_SOURCE_DIR}/include/mirelplayer_wrapper_interface.h
  COMMENT "Compiling the MSVC-layout host"
  VERBATIM)
add_custom_command(OUTPUT ${_msvc_host_exe}
  COMMAND ${MIREL_LLD_LINK_14} /nologo /entry:HostMain /subsystem:console /safeseh:no /nodefaultlib
          /out:${_msvc_host_exe} ${_msvc_host_obj}
          ${CMAKE_FIND_ROOT_PATH}/lib/libkernel32.a $<TARGET_LINKER_FILE:mirelplayer_wrapper>
  DEPENDS ${_msvc_host_obj} mirelplayer_wrapper mirelplayer_sdk
  COMMENT "Linking the MSVC-layout host"
  VERBATIM)
add_custom_target(player_msvc_host ALL DEPENDS ${_msvc_host_exe})
mirel_add_wine_test(player_msvc_host NO_EXECUTABLE
  COMMAND ${MIREL_WINE_RUN} --timeout 120 -- ${_msvc_host_exe})
