# mirelprobe's replay of a customer's evidence: debug.log cases, reports saved in
# Windows encodings, what-if runs against discrepancies, --output.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
add_executable(mirelprobe_replay_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_replay_test.cpp)
target_link_libraries(mirelprobe_replay_test PRIVATE mirelprobe_lib mirel_test_support mirelprobe_schema_check GTest::gtest GTest::gtest_main)
target_compile_definitions(mirelprobe_replay_test PRIVATE
  MIRELPROBE_SNAPSHOTS="${PROJECT_SOURCE_DIR}/tools/mirelprobe/snapshots")
mirel_warnings(mirelprobe_replay_test)
# Its documents join those of mirelprobe_test for the independent schema check.
gtest_discover_tests(mirelprobe_replay_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
  ENVIRONMENT MIRELPROBE_SCHEMA_DOCS=${CMAKE_BINARY_DIR}/mirelprobe-schema-docs
  FIXTURES_SETUP mirelprobe_docs FIXTURES_REQUIRED mirelprobe_docs_folder)
