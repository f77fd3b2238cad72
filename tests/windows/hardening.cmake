# The shipped DLL's hardening: tools/check-hardening reads the installed image;
# the Wine test reads the loaded one (its load configuration, the SEH chain while
# a call runs, the wrapper's slots) and overruns a protected frame, which must fail
# fast.
find_program(MIREL_LLVM_OBJDUMP llvm-objdump-19 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Properties the DLL is known not to hold, each as "--known-not-held NAME" with
# the reason beside it. None today: every property check-hardening knows is held.
set(MIREL_HARDENING_KNOWN_NOT_HELD)
add_test(NAME package_hardening_check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check-hardening
          ${CMAKE_BINARY_DIR}/package-test/root/bin/mirelplayer_wrapper.dll
          --objdump ${MIREL_LLVM_OBJDUMP} ${MIREL_HARDENING_KNOWN_NOT_HELD})
set_tests_properties(package_hardening_check PROPERTIES FIXTURES_REQUIRED package LABELS package)

# An overrun ends the process through int 0x29 with the stack cookie's code.
add_test(NAME package_fail_fast_check
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MIREL_LLVM_OBJDUMP}
          -DIMAGE=${CMAKE_BINARY_DIR}/package-test/root/bin/mirelplayer_wrapper.dll
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/fail_fast_disassembly.cmake)
set_tests_properties(package_fail_fast_check PROPERTIES FIXTURES_REQUIRED package LABELS package)

if(NOT TARGET mirelplayer_standin_hooks)
  return()  # built against another SDK
endif()
mirel_add_wine_test(hardening_wine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hardening_wine_test.cpp
  LIBS mirelplayer_wrapper mirelplayer_standin_hooks mirel_security_runtime)
target_include_directories(hardening_wine_test PRIVATE ${MIREL_PUBLIC_INCLUDE_DIRS})
target_compile_options(hardening_wine_test PRIVATE ${MIREL_HARDENING_FLAGS})
