# The text tests once more with the scalar loops forced (the processor check
# answers "no SSE2"), so both paths meet the same cases.
# The same list as unit_text's.
list(TRANSFORM MIREL_UNIT_text PREPEND ${PROJECT_SOURCE_DIR}/tests/unit/text/ OUTPUT_VARIABLE _text_tests)
add_executable(unit_text_scalar ${_text_tests} ${PROJECT_SOURCE_DIR}/tests/support/scalar_cpu.cpp)
target_link_libraries(unit_text_scalar PRIVATE mirel_core mirel_test_support GTest::gtest GTest::gmock
                      GTest::gtest_main ICU::uc)
target_compile_definitions(unit_text_scalar PRIVATE
  MIREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  MIREL_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
  MIREL_SCALAR_TEXT=1)
mirel_warnings(unit_text_scalar)
gtest_discover_tests(unit_text_scalar TEST_PREFIX scalar. DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
