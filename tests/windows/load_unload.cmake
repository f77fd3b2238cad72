# Load, call every export, unload, a thousand times: memory and handles stay flat.
if(NOT TARGET mirelplayer_standin_hooks)
  return()  # built against another SDK: no journal to reset
endif()
mirel_add_wine_test(load_unload_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_unload_test.cpp
  LIBS psapi dxgi_standin_api
  ENV WINEDLLOVERRIDES=dxgi=n
  TIMEOUT 280)
add_dependencies(load_unload_test mirelplayer_wrapper mirelplayer_sdk dxgi_standin)
