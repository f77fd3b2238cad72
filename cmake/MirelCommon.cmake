# Flags and helpers shared by every target of the project.

# Warnings are errors everywhere; the flags go on each target so that system headers stay quiet.
function(mirel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

if(MIREL_SANITIZE AND NOT WIN32)
  list(JOIN MIREL_SANITIZE "," _mirel_san)
  add_compile_options(-fsanitize=${_mirel_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_mirel_san})
endif()

if(MIREL_FUZZ)
  # Library code gets coverage instrumentation; only the fuzzer binaries link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Self-contained DLL and programs: no libgcc, libstdc++ or winpthread DLL beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # For the product's code (src/): stack protection, and Control Flow Guard checks
  # on its indirect calls. The DLL's load configuration hands the guard and the
  # check pointer to the loader (src/module/win/load_config.cpp).
  set(MIREL_HARDENING_FLAGS -fstack-protector-strong -mguard=cf)

  # mirel_module_definition(target file): links a DLL with a .def file, named
  # relative to the folder the link runs in, as the objects are: the PDB records
  # the link command, and an absolute path would differ from folder to folder.
  function(mirel_module_definition target def)
    set(_link_dir ${CMAKE_CURRENT_BINARY_DIR})
    if(CMAKE_GENERATOR MATCHES "Ninja")
      set(_link_dir ${CMAKE_BINARY_DIR})
    endif()
    target_link_options(${target} PRIVATE "-Wl,$<PATH:RELATIVE_PATH,${def},${_link_dir}>")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
  endfunction()
endif()

if(MIREL_CODEVIEW)
  # Same bytes from the same commit in any folder, with no build path in them:
  # sources are named relative to the tree (build-tree files under build/), the PE
  # time stamp and PDB GUID are hashes of the output, the image names its PDB by file
  # name only, and the PDB's own paths start at a fixed folder. /release writes the
  # image checksum; /debug:nodwarf keeps the DWARF of GCC's run-time archives out of
  # the image (the debug information is in the PDB).
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-compilation-dir=.>")
  add_link_options(-Wl,--pdb= -Wl,--Xlink=-pdbaltpath:%_PDB% -Wl,--Xlink=-Brepro
    -Wl,--Xlink=-pdbsourcepath:C:/mirelplayer_wrapper -Wl,--Xlink=-release
    -Wl,--Xlink=-debug:nodwarf)

  # lld drops the unwind tables that GCC's libstdc++.a keeps in COMDAT ".eh_frame$"
  # sections, and an exception thrown inside libstdc++'s string code would end in
  # std::terminate (toolchain_exceptions_test). Every C++ link takes a copy of the
  # archive in which those tables are plain ".eh_frame" sections, made once per build
  # (a build-tree file, so the link command that the PDB records names it relatively).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(MIREL_LIBSTDCXX ${CMAKE_BINARY_DIR}/gcc-runtime/libstdc++.a)
  add_custom_command(OUTPUT ${MIREL_LIBSTDCXX}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gcc-runtime
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/keep-eh-frames
            ${MINGW_GCC_LIBDIR}/libstdc++.a ${MIREL_LIBSTDCXX}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/keep-eh-frames ${MINGW_GCC_LIBDIR}/libstdc++.a
    COMMENT "Copying libstdc++.a with the unwind tables lld would drop"
    VERBATIM)
  add_custom_target(mirel_libstdcxx_copy DEPENDS ${MIREL_LIBSTDCXX})
  add_library(mirel_libstdcxx INTERFACE)
  add_dependencies(mirel_libstdcxx mirel_libstdcxx_copy)
  target_link_options(mirel_libstdcxx INTERFACE $<$<LINK_LANGUAGE:CXX>:-nostdlib++>)
  target_link_libraries(mirel_libstdcxx INTERFACE $<$<LINK_LANGUAGE:CXX>:${MIREL_LIBSTDCXX}>)
  link_libraries(mirel_libstdcxx)
endif()
