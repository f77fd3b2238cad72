# A keyword list update beside a bare RapidJSON parse of the same text.
mirel_add_benchmark(vga_list_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vga_list_bench.cpp LIBS mirel_core)
