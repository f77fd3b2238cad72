# A mingw host driving every wrapper slot against the stand-in SDK's journal.
if(NOT TARGET mirelplayer_standin_hooks)
  return()  # built against another SDK
endif()
mirel_add_wine_test(player_wrapper_host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_wrapper_host.cpp
  LIBS mirelplayer_wrapper mirelplayer_standin_hooks)
target_include_directories(player_wrapper_host PRIVATE ${MIREL_PUBLIC_INCLUDE_DIRS})
