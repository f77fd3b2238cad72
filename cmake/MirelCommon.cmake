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
endif()

if(MIREL_CODEVIEW)
  # Same bytes from the same commit in any folder, with no build path in them:
  # sources are named relative to the tree (build-tree files under build/), the PE
  # time stamp and PDB GUID are hashes of the output, the image names its PDB by file
  # name only, and the PDB's own paths start at a fixed folder.
  set(_mirel_launcher ${CMAKE_CURRENT_LIST_DIR}/codeview-launcher)
  set(CMAKE_C_COMPILER_LAUNCHER ${_mirel_launcher} compile --)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_mirel_launcher} compile --)
  set(CMAKE_C_LINKER_LAUNCHER ${_mirel_launcher} link --strip ${CMAKE_STRIP} --)
  set(CMAKE_CXX_LINKER_LAUNCHER ${_mirel_launcher} link --strip ${CMAKE_STRIP} --)
  # The launcher shapes every object and image, but no build rule depends on it: its
  # hash in the flags rebuilds and relinks everything when it changes.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_mirel_launcher})
  file(MD5 ${_mirel_launcher} _mirel_launcher_md5)
  add_compile_definitions(MIREL_LAUNCHER_MD5=${_mirel_launcher_md5})
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-compilation-dir=.>")
  add_link_options(-Wl,--pdb= -Wl,--Xlink=-pdbaltpath:%_PDB% -Wl,--Xlink=-Brepro
    -Wl,--Xlink=-pdbsourcepath:C:/mirelplayer_wrapper)
endif()
