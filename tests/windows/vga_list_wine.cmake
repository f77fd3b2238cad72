# The keyword list update through the real DLL: nesting far deeper than a 32-bit
# thread's stack would survive recursively, and updates racing probes.
mirel_add_wine_test(vga_list_deep_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/vga_list_deep_test.cpp XVFB TIMEOUT 180)
add_dependencies(vga_list_deep_test mirelplayer_wrapper)
mirel_add_wine_test(vga_list_stress_wine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/vga_list_stress_wine_test.cpp
  XVFB TIMEOUT 180)
add_dependencies(vga_list_stress_wine_test mirelplayer_wrapper)
