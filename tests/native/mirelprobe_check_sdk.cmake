# mirelprobe --check-sdk natively over PE files the test makes.
add_executable(mirelprobe_check_sdk_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_check_sdk_test.cpp)
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
target_link_libraries(mirelprobe_check_sdk_test PRIVATE mirelprobe_lib mirelprobe_schema_check GTest::gtest GTest::gtest_main)
mirel_warnings(mirelprobe_check_sdk_test)
# Its documents join those of mirelprobe_test for the independent schema check.
gtest_discover_tests(mirelprobe_check_sdk_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
  ENVIRONMENT MIRELPROBE_SCHEMA_DOCS=${CMAKE_BINARY_DIR}/mirelprobe-schema-docs
  FIXTURES_SETUP mirelprobe_docs FIXTURES_REQUIRED mirelprobe_docs_folder)
