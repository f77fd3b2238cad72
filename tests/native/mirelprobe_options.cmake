# mirelprobe's command line, option by option.
add_executable(mirelprobe_options_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_options_test.cpp)
target_link_libraries(mirelprobe_options_test PRIVATE mirelprobe_lib mirel_test_support GTest::gtest GTest::gtest_main)
mirel_warnings(mirelprobe_options_test)
gtest_discover_tests(mirelprobe_options_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
