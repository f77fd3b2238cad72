# mirelprobe's batch replay of 1000 snapshots with a 10,000-keyword list, beside
# its floors: reading and parsing the files alone, and the assessment alone.
mirel_add_benchmark(mirelprobe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_bench.cpp LIBS mirelprobe_lib)
