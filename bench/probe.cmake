# The adapter assessment over M adapters and K keywords, beside a naive search that
# lowers a copy per keyword and the bare M x K substring search.
mirel_add_benchmark(probe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe_bench.cpp LIBS mirel_core)
