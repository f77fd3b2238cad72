# mirelprobe --check-sdk's PE export reader and demangler over arbitrary files.
mirel_add_fuzzer(pe_exports
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pe_exports_fuzz.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/pe_exports
  LIBS mirelprobe_lib)
