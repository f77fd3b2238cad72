# mirelprobe's batch replay of 1000 snapshots with a 10,000-keyword list, beside
# its floors: reading and parsing the files alone, and the assessment alone.
mirel_add_benchmark(mirelprobe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_bench.cpp LIBS mirelprobe_lib)

# A fleet's replay as one stream, beside its floor (every line parsed into a
# RapidJSON document and dropped), and the same stream as four tallies merged:
# tools/mirelprobe/bench-fleet runs them and prints the figures beside their
# bounds; here a short run, and the check that a half-million-machine expect
# file reads back.
add_executable(fleet_parse_floor ${CMAKE_CURRENT_LIST_DIR}/fleet_parse_floor.cpp)
target_include_directories(fleet_parse_floor SYSTEM PRIVATE ${MIREL_RAPIDJSON_DIR})
mirel_warnings(fleet_parse_floor)
add_test(NAME mirelprobe_fleet_bench
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/mirelprobe/bench-fleet --machines 20000 --no-bounds
          --mirelprobe $<TARGET_FILE:mirelprobe> --floor $<TARGET_FILE:fleet_parse_floor>
          --folder ${CMAKE_CURRENT_BINARY_DIR}/fleet-bench)
add_test(NAME mirelprobe_fleet_expect_reads_back
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/mirelprobe/bench-fleet --check-expect 500000
          --mirelprobe $<TARGET_FILE:mirelprobe> --floor $<TARGET_FILE:fleet_parse_floor>
          --folder ${CMAKE_CURRENT_BINARY_DIR}/fleet-expect)
set_tests_properties(mirelprobe_fleet_bench mirelprobe_fleet_expect_reads_back PROPERTIES LABELS bench TIMEOUT 600)
