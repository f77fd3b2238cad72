# C++ exceptions thrown and caught within one image, in a DLL and in a program
# built as the product is (static libstdc++ and libgcc). The case of a length_error
# thrown inside libstdc++'s string code fails without the copy of libstdc++.a that
# cmake/keep-eh-frames makes.
add_library(eh_cases_dll SHARED ${CMAKE_CURRENT_LIST_DIR}/exceptions/eh_dll.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/exceptions/eh_cases.cpp)
mirel_warnings(eh_cases_dll)
mirel_add_wine_test(toolchain_exceptions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exceptions/eh_test.cpp ${CMAKE_CURRENT_LIST_DIR}/exceptions/eh_cases.cpp
  LIBS eh_cases_dll)
