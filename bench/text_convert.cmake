# UTF-8 / UTF-16 conversion beside ICU and glibc iconv.
find_package(ICU REQUIRED COMPONENTS uc)
mirel_add_benchmark(text_convert_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_convert_bench.cpp LIBS mirel_core ICU::uc)
