# A log line to an append-only file: this facility beside one raw write() and spdlog's file sink.
find_package(spdlog REQUIRED)
mirel_add_benchmark(log_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_bench.cpp LIBS mirel_log_platform_switch mirel_core spdlog::spdlog)
