# A host with MSVC's object layout: clang in MSVC mode without a C run-time,
# linked by lld-link against mingw's KERNEL32 and the module's import library.
set(_msvc_host_exe ${CMAKE_BINARY_DIR}/bin/player_msvc_host.exe)
mirel_msvc_binary(TARGET player_msvc_host
  OUTPUT ${_msvc_host_exe}
  ENTRY HostMain
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/msvc_host/msvc_host.cpp
  INCLUDES ${PROJECT_SOURCE_DIR}/include
  LINK mirelplayer_wrapper
  DEPENDS mirelplayer_sdk)
mirel_add_wine_test(player_msvc_host NO_EXECUTABLE
  COMMAND ${MIREL_WINE_RUN} --timeout 120 -- ${_msvc_host_exe})
