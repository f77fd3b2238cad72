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
