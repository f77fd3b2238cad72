# The text conversions of the 32-bit Windows build against plain references under Wine.
mirel_add_wine_test(text_convert_wine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_convert_wine_test.cpp
  LIBS mirel_core)
