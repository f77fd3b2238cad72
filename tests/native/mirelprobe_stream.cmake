# mirelprobe over a fleet: streams, walks, groups, statuses, tallies and merges.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
add_executable(mirelprobe_stream_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_stream_test.cpp)
target_link_libraries(mirelprobe_stream_test PRIVATE mirelprobe_lib mirelprobe_schema_check GTest::gtest GTest::gtest_main)
target_compile_definitions(mirelprobe_stream_test PRIVATE MIRELPROBE_EXE="$<TARGET_FILE:mirelprobe>")
add_dependencies(mirelprobe_stream_test mirelprobe)
mirel_warnings(mirelprobe_stream_test)
# Its documents join those of mirelprobe_test for the independent schema check.
gtest_discover_tests(mirelprobe_stream_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
  ENVIRONMENT MIRELPROBE_SCHEMA_DOCS=${CMAKE_BINARY_DIR}/mirelprobe-schema-docs
  FIXTURES_SETUP mirelprobe_docs FIXTURES_REQUIRED mirelprobe_docs_folder)
