# mirelprobe's lowest layer: the exit statuses (against the help, the README and the
# schema) and the text each value is written as.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
add_executable(mirelprobe_core_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_core_test.cpp)
target_link_libraries(mirelprobe_core_test PRIVATE mirelprobe_lib mirelprobe_schema_check GTest::gtest GTest::gtest_main)
target_compile_definitions(mirelprobe_core_test PRIVATE MIRELPROBE_README="${PROJECT_SOURCE_DIR}/README.md")
mirel_warnings(mirelprobe_core_test)
gtest_discover_tests(mirelprobe_core_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
