# The stack guard's failure path in an image fails fast with the stack cookie's
# code, as MSVC's run-time does: "movl $2, %ecx" then "int $0x29" in its code.
# cmake -DOBJDUMP=llvm-objdump -DIMAGE=file.dll -P this
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${IMAGE} OUTPUT_VARIABLE _code RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot disassemble ${IMAGE}")
endif()
if(NOT _code MATCHES "movl[ \t]+\\$0x2, %ecx[ \t]*\n[^\n]*int[ \t]+\\$0x29")
  message(FATAL_ERROR "${IMAGE}: no __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) in its code")
endif()
message(STATUS "${IMAGE}: the stack guard fails fast with code 2")
