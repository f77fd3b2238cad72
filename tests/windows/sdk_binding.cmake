# The module's imports from MirelPlayer.dll against the stand-in's exports, read
# from the built binaries.
add_test(NAME sdk_imports_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_sdk_imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:mirelplayer_wrapper>
          ${MIREL_STANDIN_SDK_DLL} ${MIREL_SDK_ENTRIES_FILE})
set_tests_properties(sdk_imports_check PROPERTIES LABELS binary)
