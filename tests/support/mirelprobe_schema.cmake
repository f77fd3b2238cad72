# The JSON Schema of mirelprobe's formats as a string for the tests that validate
# against it (natively and under Wine, where the source tree is out of reach).
set(_mirelprobe_schema_file ${PROJECT_SOURCE_DIR}/tools/mirelprobe/mirelprobe.schema.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_mirelprobe_schema_file})
file(READ ${_mirelprobe_schema_file} _mirelprobe_schema)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/mirelprobe_schema_text.h
  CONTENT "#pragma once\n// Generated from tools/mirelprobe/mirelprobe.schema.json.\ninline constexpr char kMirelprobeSchema[] = R\"schema(@_mirelprobe_schema@)schema\";\n"
  @ONLY)
if(NOT TARGET mirelprobe_schema_check)
  add_library(mirelprobe_schema_check INTERFACE)
  target_include_directories(mirelprobe_schema_check INTERFACE ${CMAKE_BINARY_DIR}/generated ${CMAKE_CURRENT_LIST_DIR})
endif()

# The independent check: python3-jsonschema meta-validates the schema and validates
# every document the tests of one fixture left in FOLDER. The fixture's tests run
# first (FIXTURES_SETUP); the folder is emptied before them.
function(mirel_schema_docs_check name fixture folder)
  add_test(NAME ${name}_clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder})
  add_test(NAME ${name}_folder COMMAND ${CMAKE_COMMAND} -E make_directory ${folder})
  set_tests_properties(${name}_clear PROPERTIES FIXTURES_SETUP ${fixture}_clear LABELS schema)
  set_tests_properties(${name}_folder PROPERTIES FIXTURES_SETUP ${fixture}_folder FIXTURES_REQUIRED ${fixture}_clear
                                                 LABELS schema)
  add_test(NAME ${name}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/support/validate_schema_docs.py
            ${_mirelprobe_schema_file} ${folder} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${fixture} LABELS schema)
endfunction()
