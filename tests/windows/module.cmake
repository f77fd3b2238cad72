mirel_add_wine_test(module_boundary_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_boundary_test.cpp)
add_dependencies(module_boundary_test mirelplayer_wrapper)

# The built DLL's tables: five exports with fixed ordinals, imports only from
# Windows system DLLs and the player SDK.
add_test(NAME dll_tables_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_dll_tables.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:mirelplayer_wrapper> --exports)
set_tests_properties(dll_tables_check PROPERTIES LABELS binary)

# SSE2 only behind the processor check: no other code of the DLL uses SSE. The
# block functions' ranges come from the PDB.
find_program(MIREL_PDBUTIL llvm-pdbutil-19 REQUIRED)
add_test(NAME dll_sse2_confined
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_sse2_confined.sh ${CMAKE_OBJDUMP} ${MIREL_PDBUTIL}
          $<TARGET_FILE:mirelplayer_wrapper>)
set_tests_properties(dll_sse2_confined PROPERTIES LABELS binary)

# Nothing only tests call is shipped: the test hooks live outside src/.
add_test(NAME dll_no_test_code
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_no_test_code.sh ${MIREL_PDBUTIL} $<TARGET_FILE:mirelplayer_wrapper>)
set_tests_properties(dll_no_test_code PROPERTIES LABELS binary)
