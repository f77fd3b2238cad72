# The shipped images' hardening: tools/check-hardening reads every PE file of the
# installed package, none excused; the Wine test reads the loaded DLL (its load
# configuration, the SEH chain while a call runs, the wrapper's slots) and
# overruns a protected frame, which must fail fast.
find_program(MIREL_LLVM_OBJDUMP llvm-objdump-19 REQUIRED)
add_test(NAME package_hardening_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_package_hardening.sh ${CMAKE_BINARY_DIR}/package-test/root
          ${PROJECT_SOURCE_DIR}/tools/check-hardening ${MIREL_LLVM_OBJDUMP} $<TARGET_FILE:version_resource_test>)
# check-hardening itself: copies of the installed DLL with one fault each.
add_test(NAME package_hardening_faults
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_hardening_faults.py ${PROJECT_SOURCE_DIR}/tools/check-hardening
          ${MIREL_LLVM_OBJDUMP} ${CMAKE_BINARY_DIR}/package-test/root/bin/mirelplayer_wrapper.dll
          ${CMAKE_BINARY_DIR}/package-test/hardening-faults)
set_tests_properties(package_hardening_check package_hardening_faults PROPERTIES FIXTURES_REQUIRED package
  LABELS package)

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
