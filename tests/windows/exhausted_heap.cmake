# The exhausted-heap runs over each export's body, in the Windows build under Wine.
# The program imports dxgi.dll itself: Wine's own for the parent in bin/, the
# stand-in beside the child's copy.
if(NOT TARGET mirelplayer_standin_hooks)
  return()  # built against another SDK: no journal to reset
endif()
mirel_add_wine_test(exhausted_heap_wine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exhausted_heap_wine_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/alloc_fail.cpp
  LIBS mirel_core dxgi_standin_api mirelplayer_standin_hooks
  ENV WINEDLLOVERRIDES=dxgi=n,b
  TIMEOUT 180)
target_include_directories(exhausted_heap_wine_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
add_dependencies(exhausted_heap_wine_test mirelplayer_wrapper mirelplayer_sdk dxgi_standin)
