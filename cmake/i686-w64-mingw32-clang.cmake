# Cross toolchain for the 32-bit Windows product: clang-19 in mingw mode over Debian's
# mingw-w64 headers and GCC's own run-time (libstdc++ and libgcc, DWARF-2 unwinding,
# win32 thread model), linked by lld-19. The object layout is the one i686-w64-mingw32-g++
# gives; what clang adds is CodeView debug information, so every binary gets a PDB
# that Visual Studio and WinDbg read.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
set(MINGW_SYSROOT /usr/${MINGW_TRIPLE})

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR llvm-ar-19)
set(CMAKE_RANLIB llvm-ranlib-19)
set(CMAKE_OBJDUMP ${MINGW_TRIPLE}-objdump)
set(CMAKE_STRIP llvm-strip-19)

# GCC's library folder (libstdc++.a, libgcc.a, libgcc_eh.a, crtbegin.o) and the C++
# header folders the mingw g++ itself searches. Clang's own builtin headers stand in
# for GCC's (include/, include-fixed/), which are written for GCC alone.
execute_process(COMMAND ${MINGW_TRIPLE}-g++ -print-libgcc-file-name
  OUTPUT_VARIABLE _mirel_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(MINGW_GCC_LIBDIR ${_mirel_libgcc} DIRECTORY)
execute_process(COMMAND ${MINGW_TRIPLE}-g++ -v -E -x c++ /dev/null
  OUTPUT_QUIET ERROR_VARIABLE _mirel_gxx_v COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "#include <...> search starts here:\n(.*)\nEnd of search list" _ "${_mirel_gxx_v}")
string(REPLACE "\n" ";" _mirel_gxx_dirs "${CMAKE_MATCH_1}")
set(_mirel_cxx_includes)
foreach(dir IN LISTS _mirel_gxx_dirs)
  string(STRIP "${dir}" dir)
  if(dir MATCHES "/c\\+\\+(/|$)")
    cmake_path(NORMAL_PATH dir)
    string(APPEND _mirel_cxx_includes " -isystem ${dir}")
  endif()
endforeach()
if(NOT _mirel_cxx_includes)
  message(FATAL_ERROR "${MINGW_TRIPLE}-g++ lists no C++ include folder")
endif()

# The CodeView build-info record would hold the compiler's command line, i.e. the
# include folders and prefix maps: build paths, which must not reach the PDB.
set(_mirel_common "--sysroot=${MINGW_SYSROOT} -gcodeview -gno-codeview-command-line")
set(CMAKE_C_FLAGS_INIT "${_mirel_common}")
set(CMAKE_CXX_FLAGS_INIT "${_mirel_common} -nostdinc++${_mirel_cxx_includes}")
# -B picks GCC's crtbegin.o/crtend.o, which register the DWARF unwind tables.
# Programs keep GNU ld's header defaults, as they had them before: console
# subsystem, Windows NT 4.0 as the lowest version, a 2 MiB stack, not marked
# terminal-server aware (cmake/MirelImage.cmake raises the shipped mirelprobe.exe
# to 6.0). DLLs are marked as release pipelines check them: GUI
# subsystem, Windows 6.0 (Vista) as the lowest version. (The compile flags are not
# used at link time.)
set(_mirel_link "--sysroot=${MINGW_SYSROOT} -fuse-ld=lld-19 -B${MINGW_GCC_LIBDIR}/ -L${MINGW_GCC_LIBDIR}")
string(APPEND _mirel_link " -Wno-unused-command-line-argument -Wl,--stack=0x200000")
set(_mirel_exe_link "${_mirel_link} -Wl,--subsystem=console -Wl,--disable-tsaware")
string(APPEND _mirel_exe_link " -Wl,--major-os-version=4 -Wl,--minor-os-version=0")
string(APPEND _mirel_exe_link " -Wl,--major-subsystem-version=4 -Wl,--minor-subsystem-version=0")
set(_mirel_dll_link "${_mirel_link} -Wl,--subsystem=windows")
string(APPEND _mirel_dll_link " -Wl,--major-os-version=6 -Wl,--minor-os-version=0")
string(APPEND _mirel_dll_link " -Wl,--major-subsystem-version=6 -Wl,--minor-subsystem-version=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mirel_exe_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mirel_dll_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mirel_dll_link}")

# Read by MirelCommon.cmake: PDBs, reproducible output, no build paths.
set(MIREL_CODEVIEW ON)

set(CMAKE_FIND_ROOT_PATH ${MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
