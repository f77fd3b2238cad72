# mirelprobe's second opinion (the system's GPU preference) over scripted snapshots.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
add_executable(mirelprobe_second_opinion_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_second_opinion_test.cpp)
target_link_libraries(mirelprobe_second_opinion_test PRIVATE mirelprobe_lib mirelprobe_schema_check GTest::gtest GTest::gtest_main)
mirel_warnings(mirelprobe_second_opinion_test)
# Its documents join those of mirelprobe_test for the independent schema check.
gtest_discover_tests(mirelprobe_second_opinion_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
  ENVIRONMENT MIRELPROBE_SCHEMA_DOCS=${CMAKE_BINARY_DIR}/mirelprobe-schema-docs
  FIXTURES_SETUP mirelprobe_docs FIXTURES_REQUIRED mirelprobe_docs_folder)

# The --html pages in a real browser (Debian's headless Chromium).
add_test(NAME mirelprobe_html_browser
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_html_browser.py $<TARGET_FILE:mirelprobe>
          ${CMAKE_CURRENT_BINARY_DIR}/mirelprobe_html_browser)
set_tests_properties(mirelprobe_html_browser PROPERTIES LABELS browser TIMEOUT 180)
