# What a Windows host team ships and debugs: `cmake --install` lays it out, CPack
# zips it (tools/make-package does both after the Windows tests).
#
#   bin/mirelplayer_wrapper.dll, .pdb   bin/mirelprobe.exe, .pdb
#   lib/mirelplayer_wrapper.lib         include/mirelplayer_wrapper*.h
#   samples/host/                       README.md, CHANGELOG.md, LICENSE
#   BUILD-INFO.txt (the commit)         SHA256SUMS (every other file's hash)
#   check/  the compiled check of a player SDK's header, with this build's room
#           and operations, for the host's own compiler
#
# The stand-ins and the test programs are never installed with it: the stand-ins
# go into a package of their own, the host test kit (component testkit, made by
# CPackTestKitConfig.cmake), which a plain `cmake --install` leaves out.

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
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${MIREL_BUILD_INFO_DIR}/BUILD-INFO.txt DESTINATION .)
install(FILES ${MIREL_SDK_CHECK_SOURCE} ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_operations.h
              ${MIREL_SDK_GENERATED_DIR}/mirel_sdk_room.h DESTINATION check)
install(FILES ${PROJECT_SOURCE_DIR}/samples/host/CMakeLists.txt ${PROJECT_SOURCE_DIR}/samples/host/sample_host.cpp
        DESTINATION samples/host)

# The host test kit: the stand-in MirelPlayer.dll (its import library, its header
# as a vendor ships one, its test hooks) and the stand-in dxgi.dll with the header
# of its controls. Only where the stand-ins are built (not against a real SDK).
if(TARGET mirelplayer_standin_hooks AND TARGET dxgi_standin)
  set(MIREL_TESTKIT ON)
  set(_kit COMPONENT testkit EXCLUDE_FROM_ALL)
  get_target_property(_standin_implib mirelplayer_standin_hooks INTERFACE_LINK_LIBRARIES)
  set(_members ${PROJECT_SOURCE_DIR}/standins/mirelplayer/src/standin_members.h)
  set(_sdk_header ${PROJECT_SOURCE_DIR}/src/player/sdk/MirelPlayer.h)
  file(READ ${_members} _members_text)
  file(READ ${_sdk_header} _sdk_text)
  set(_kit_header ${CMAKE_BINARY_DIR}/generated/testkit/MirelPlayer.h)
  file(CONFIGURE OUTPUT ${_kit_header} CONTENT
       "// The stand-in MirelPlayer.dll's header, as a vendor ships one: its members,\n// then the classes they go into.\n${_members_text}\n${_sdk_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_members} ${_sdk_header})
  install(FILES ${MIREL_STANDIN_SDK_DLL} DESTINATION sdk/bin ${_kit})
  install(FILES ${_standin_implib} DESTINATION sdk/lib ${_kit})
  install(FILES ${_kit_header} ${PROJECT_SOURCE_DIR}/standins/mirelplayer/include/mirel_standin.h
          DESTINATION sdk/include ${_kit})
  install(PROGRAMS $<TARGET_FILE:dxgi_standin> DESTINATION dxgi/bin ${_kit})
  install(FILES ${PROJECT_SOURCE_DIR}/standins/dxgi/include/dxgi_standin.h DESTINATION dxgi/include ${_kit})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/package/testkit/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${MIREL_BUILD_INFO_DIR}/BUILD-INFO.txt DESTINATION . ${_kit})
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mirelplayer_wrapper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME mirelplayer_wrapper-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Signed or not, and the name that says which (read when CPack runs).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/MirelPackageOptions.cmake)
# Signs the tree's PE files when the environment names a signing identity
# (make-package --sign), then lists the hashes of what ships.
find_program(MIREL_OSSLSIGNCODE osslsigncode)
set(CPACK_MIREL_OSSLSIGNCODE ${MIREL_OSSLSIGNCODE})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MirelSign.cmake ${PROJECT_SOURCE_DIR}/cmake/MirelPackageSums.cmake)
# The archive made reproducible (cmake/mirel-zip, on the system's Python).
find_program(MIREL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(CPACK_MIREL_PYTHON ${MIREL_SYSTEM_PYTHON})
set(CPACK_MIREL_ZIP ${PROJECT_SOURCE_DIR}/cmake/mirel-zip)
set(CPACK_MIREL_BUILD_INFO_DIR ${MIREL_BUILD_INFO_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MirelPackageZip.cmake)
include(CPack)

# `cpack --config CPackTestKitConfig.cmake`: the test kit, from the same build,
# unsigned (its stand-ins must never pass for the product).
if(MIREL_TESTKIT)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackTestKitConfig.cmake CONTENT [[
include("@CMAKE_BINARY_DIR@/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;@PROJECT_NAME@;testkit;/")
set(CPACK_PACKAGE_FILE_NAME "@PROJECT_NAME@-@PROJECT_VERSION@-win32-testkit")
unset(CPACK_PROJECT_CONFIG_FILE)
set(CPACK_PRE_BUILD_SCRIPTS "@PROJECT_SOURCE_DIR@/cmake/MirelPackageSums.cmake")
]] @ONLY)
endif()
