# mirelprobe against hostile files: escaping, UTF-8 in --json, the readers' limits.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
add_executable(mirelprobe_hostile_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_hostile_test.cpp)
target_link_libraries(mirelprobe_hostile_test PRIVATE mirelprobe_lib mirel_test_support mirelprobe_schema_check GTest::gtest GTest::gtest_main)
target_compile_definitions(mirelprobe_hostile_test PRIVATE MIRELPROBE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
mirel_warnings(mirelprobe_hostile_test)
gtest_discover_tests(mirelprobe_hostile_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
