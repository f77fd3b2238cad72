# The keyword list update over arbitrary host text.
mirel_add_fuzzer(vga_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vga_list_fuzz.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/vga_list
  LIBS mirel_core)
