# mirelprobe natively: replays of the committed snapshots, keyword files and bad
# input through the tool's own entry point, and a few runs of the real binary.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
add_executable(mirelprobe_test ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_test.cpp)
target_link_libraries(mirelprobe_test PRIVATE mirelprobe_lib mirel_test_support mirelprobe_schema_check GTest::gtest GTest::gtest_main)
target_compile_definitions(mirelprobe_test PRIVATE
  MIRELPROBE_SNAPSHOTS="${PROJECT_SOURCE_DIR}/tools/mirelprobe/snapshots"
  MIRELPROBE_EXE="$<TARGET_FILE:mirelprobe>")
add_dependencies(mirelprobe_test mirelprobe)
mirel_warnings(mirelprobe_test)
set(_docs ${CMAKE_BINARY_DIR}/mirelprobe-schema-docs)
gtest_discover_tests(mirelprobe_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
  ENVIRONMENT MIRELPROBE_SCHEMA_DOCS=${_docs} FIXTURES_SETUP mirelprobe_docs FIXTURES_REQUIRED mirelprobe_docs_folder)
mirel_schema_docs_check(mirelprobe_schema_independent mirelprobe_docs ${_docs} snapshot report error batch expect checkSdk keywordReport
                        log expectLine tallyLine)

# The tool reaches mirel_core through src/core_interface.h only.
add_test(NAME mirelprobe_includes_only_the_core_interface
  COMMAND sh -c "! grep -nE '#include \"(gpu|diagnostics|player|module)/' ${PROJECT_SOURCE_DIR}/tools/mirelprobe/*/*.cpp ${PROJECT_SOURCE_DIR}/tools/mirelprobe/*/*.h")

# The tool's folders include only downward and no modules round a circle; the
# self-test shows the check catches both.
get_property(_layers GLOBAL PROPERTY MIRELPROBE_LAYERS)
add_test(NAME mirelprobe_layers
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_layers.py ${PROJECT_SOURCE_DIR}/tools/mirelprobe ${_layers})
add_test(NAME mirelprobe_layers_self_test COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_layers.py --self-test)
set_tests_properties(mirelprobe_layers mirelprobe_layers_self_test PROPERTIES LABELS unit)
