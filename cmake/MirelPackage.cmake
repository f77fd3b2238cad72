# What a Windows host team ships and debugs: `cmake --install` lays it out, CPack
# zips it (tools/make-package does both after the Windows tests).
#
#   bin/mirelplayer_wrapper.dll, .pdb   bin/mirelprobe.exe, .pdb
#   lib/mirelplayer_wrapper.lib         include/mirelplayer_wrapper*.h
#   samples/host/                       README.md, CHANGELOG.md, LICENSE
#   check/  the compiled check of a player SDK's header, with this build's room
#           and operations, for the host's own compiler
#
# The stand-ins and the test programs are never installed.

# The preferred base GNU ld chose for this file name, kept so that the image
# loads where it always did when that address is free.
target_link_options(mirelplayer_wrapper PRIVATE -Wl,--image-base=0x62480000)

# MSVC's linker wants a .lib: made from the module's .def, so it names the five
# exports (undecorated, C calling convention) with their ordinals.
find_program(MIREL_LLVM_DLLTOOL llvm-dlltool-19 REQUIRED)
set(MIREL_DEF_FILE ${PROJECT_SOURCE_DIR}/src/module/mirelplayer_wrapper.def)
set(MIREL_IMPORT_LIB ${CMAKE_BINARY_DIR}/lib/mirelplayer_wrapper.lib)
add_custom_command(OUTPUT ${MIREL_IMPORT_LIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
  COMMAND ${MIREL_LLVM_DLLTOOL} -m i386 -d ${MIREL_DEF_FILE} -l ${MIREL_IMPORT_LIB}
  DEPENDS ${MIREL_DEF_FILE}
  COMMENT "Making the MSVC import library"
  VERBATIM)
add_custom_target(mirelplayer_wrapper_import_lib ALL DEPENDS ${MIREL_IMPORT_LIB})

# Each PDB sits beside its binary, named as the binary's debug entry names it.
foreach(target mirelplayer_wrapper mirelprobe)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION bin)
  install(FILES $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb DESTINATION bin)
endforeach()
install(FILES ${MIREL_IMPORT_LIB} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/include/mirelplayer_wrapper.h
              ${PROJECT_SOURCE_DIR}/include/mirelplayer_wrapper_interface.h
              ${MIREL_GENERATED_INCLUDE_DIR}/mirelplayer_wrapper_version.h
        DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/tools/package/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
install(FILES ${MIREL_SDK_CHECK_SOURCE} ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_operations.h
              ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_room.h DESTINATION check)
install(FILES ${PROJECT_SOURCE_DIR}/samples/host/CMakeLists.txt ${PROJECT_SOURCE_DIR}/samples/host/sample_host.cpp
        DESTINATION samples/host)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mirelplayer_wrapper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME mirelplayer_wrapper-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Signs the tree's PE files when the environment names a certificate (make-package --sign).
find_program(MIREL_OSSLSIGNCODE osslsigncode)
set(CPACK_MIREL_OSSLSIGNCODE ${MIREL_OSSLSIGNCODE})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MirelSign.cmake)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
