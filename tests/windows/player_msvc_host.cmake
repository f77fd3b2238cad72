# Against another SDK (MIREL_PLAYER_SDK_DLL) only one with the stand-in's journal serves.
if(NOT TARGET mirelplayer_standin_hooks AND NOT MIREL_SDK_HAS_STANDIN_JOURNAL)
  return()
endif()

# A host with MSVC's object layout: clang in MSVC mode without a C run-time,
# linked by lld-link against mingw's KERNEL32 and the module's import library.
set(_msvc_host_exe ${CMAKE_BINARY_DIR}/bin/player_msvc_host.exe)
mirel_msvc_binary(TARGET player_msvc_host
  OUTPUT ${_msvc_host_exe}
  ENTRY HostMain
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/msvc_host/msvc_host.cpp
  INCLUDES ${MIREL_PUBLIC_INCLUDE_DIRS}
  LINK mirelplayer_wrapper
  DEPENDS mirelplayer_sdk)
mirel_add_wine_test(player_msvc_host NO_EXECUTABLE
  COMMAND ${MIREL_WINE_RUN} --timeout 120 -- ${_msvc_host_exe})

if(NOT TARGET mirelplayer_standin_hooks)
  return()
endif()

# An MSVC-built host with C++ exceptions (vcruntime140's frame handler, through an
# import library made here) and SEH (msvcrt's _except_handler3) against MSVC C++
# exceptions (thrown by compiler-made code) and faults raised by the stand-in SDK.
find_program(MIREL_LLVM_DLLTOOL llvm-dlltool-19 REQUIRED)
set(_vcruntime_def ${CMAKE_CURRENT_BINARY_DIR}/vcruntime140.def)
set(_vcruntime_lib ${CMAKE_CURRENT_BINARY_DIR}/vcruntime140.lib)
file(WRITE ${_vcruntime_def} "LIBRARY vcruntime140.dll\nEXPORTS\n    __CxxFrameHandler3\n")
add_custom_command(OUTPUT ${_vcruntime_lib}
  COMMAND ${MIREL_LLVM_DLLTOOL} -m i386 -d ${_vcruntime_def} -l ${_vcruntime_lib}
  DEPENDS ${_vcruntime_def}
  VERBATIM)
set(_exception_host_exe ${CMAKE_BINARY_DIR}/bin/player_exception_host.exe)
mirel_msvc_binary(TARGET player_exception_host
  OUTPUT ${_exception_host_exe}
  ENTRY HostMain
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/msvc_host/exception_host.cpp
  INCLUDES ${MIREL_PUBLIC_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR}/standins/mirelplayer/include
  FLAGS -fexceptions -fcxx-exceptions
  LINK mirelplayer_wrapper ${_vcruntime_lib} ${CMAKE_FIND_ROOT_PATH}/lib/libmsvcrt.a
  DEPENDS mirelplayer_sdk)
mirel_add_wine_test(player_exception_host NO_EXECUTABLE
  COMMAND ${MIREL_WINE_RUN} --timeout 120 -- ${_exception_host_exe})
