# UTF-8 / UTF-16 conversion against a reference of its rules and against ICU.
if(NOT WIN32)
  find_package(ICU REQUIRED COMPONENTS uc)
  mirel_add_fuzzer(text_convert
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_convert_fuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/text_convert
    LIBS mirel_core ICU::uc)
endif()

