# UTF-8 / UTF-16 conversion beside ICU and glibc iconv.
find_package(ICU REQUIRED COMPONENTS uc)
mirel_add_benchmark(text_convert_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_convert_bench.cpp LIBS mirel_core ICU::uc)
# The same cases over the scalar loops (the processor check answers "no SSE2"):
# what a processor without SSE2 pays.
mirel_add_benchmark(text_convert_scalar_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_convert_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/scalar_cpu.cpp
  LIBS mirel_core ICU::uc)
