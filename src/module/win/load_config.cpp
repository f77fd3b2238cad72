// The DLL's load configuration: what the loader reads before any of its code runs.
// - SecurityCookie: the stack protector's guard (security_runtime.cpp), which the
//   loader fills with a random value.
// - SafeSEH: the table of every handler this image registers in a thread's FS:[0]
//   chain. The only registration is the SDK guard's (player/win/sdk_guard.cpp);
//   GCC's run-time registers none. lld cannot make this table for us (it wants
//   every object marked for SafeSEH, and GCC's run-time objects are not), so it is
//   written here; the hardening tests fail when the image registers a handler it
//   does not list.
// - Control Flow Guard: the tables lld makes with --guard-cf (the functions whose
//   address is taken, the exports among them), and the pointer through which the
//   project's code checks its indirect calls.
// x86 layout, as the PE format defines it; the addresses are relocated VAs.
__asm__(
    ".section .rdata,\"dr\"\n"
    ".globl __load_config_used\n"
    ".p2align 2\n"
    "__load_config_used:\n"
    "  .long 120\n"                              // Size: up to the long-jump target count
    "  .long 0\n"                                // TimeDateStamp
    "  .short 0, 0\n"                            // MajorVersion, MinorVersion
    "  .long 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"     // global flags to ProcessHeapFlags: defaults
    "  .short 0, 0\n"                            // CSDVersion, DependentLoadFlags
    "  .long 0\n"                                // EditList
    "  .long ___stack_chk_guard\n"               // SecurityCookie
    "  .long mirel_safe_seh_handlers\n"          // SEHandlerTable
    "  .long 1\n"                                // SEHandlerCount
    "  .long ___guard_check_icall_fptr\n"        // GuardCFCheckFunctionPointer
    "  .long 0\n"                                // GuardCFDispatchFunctionPointer (x64 only)
    "  .long ___guard_fids_table\n"              // GuardCFFunctionTable
    "  .long ___guard_fids_count\n"              // GuardCFFunctionCount
    "  .long ___guard_flags\n"                   // GuardFlags
    "  .short 0, 0\n"                            // CodeIntegrity: Flags, Catalog
    "  .long 0, 0\n"                             // CodeIntegrity: CatalogOffset, Reserved
    "  .long ___guard_iat_table\n"               // GuardAddressTakenIatEntryTable
    "  .long ___guard_iat_count\n"               // GuardAddressTakenIatEntryCount
    "  .long ___guard_longjmp_table\n"           // GuardLongJumpTargetTable
    "  .long ___guard_longjmp_count\n"           // GuardLongJumpTargetCount
    // Image-relative addresses, in ascending order.
    ".p2align 2\n"
    "mirel_safe_seh_handlers:\n"
    "  .rva mirel_guard_handler\n"
    ".text\n");
