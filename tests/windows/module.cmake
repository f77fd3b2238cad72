mirel_add_wine_test(module_boundary_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_boundary_test.cpp)
add_dependencies(module_boundary_test mirelplayer_wrapper)

# The built DLL's tables: five exports with fixed ordinals, imports only from
# Windows system DLLs and the player SDK.
add_test(NAME dll_tables_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_dll_tables.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:mirelplayer_wrapper> --exports)
set_tests_properties(dll_tables_check PROPERTIES LABELS binary)

# Nothing only tests call is shipped: the test hooks live outside src/.
find_program(MIREL_PDBUTIL llvm-pdbutil-19 REQUIRED)
add_test(NAME dll_no_test_code
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_no_test_code.sh ${MIREL_PDBUTIL} $<TARGET_FILE:mirelplayer_wrapper>)
set_tests_properties(dll_no_test_code PROPERTIES LABELS binary)
