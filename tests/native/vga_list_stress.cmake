# One thread updating the module's keyword list while others read it as the probe does.
add_executable(vga_list_stress_test ${CMAKE_CURRENT_LIST_DIR}/vga_list_stress_test.cpp)
target_link_libraries(vga_list_stress_test PRIVATE mirel_core)
mirel_warnings(vga_list_stress_test)
add_test(NAME vga_list_stress_test COMMAND vga_list_stress_test)
set_tests_properties(vga_list_stress_test PROPERTIES LABELS "tsan;stress" TIMEOUT 300)
