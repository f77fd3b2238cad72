# mirelprobe --check-sdk natively over PE files the test makes.
add_executable(mirelprobe_check_sdk_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_check_sdk_test.cpp)
target_link_libraries(mirelprobe_check_sdk_test PRIVATE mirelprobe_lib GTest::gtest GTest::gtest_main)
mirel_warnings(mirelprobe_check_sdk_test)
gtest_discover_tests(mirelprobe_check_sdk_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
