# What every image the package ships carries: the hardening that release
# pipelines check (tools/check-hardening) and a version resource that names the
# commit. The DLL and mirelprobe.exe are both made this way.

# The commit, read afresh at every build (cmake/MirelBuildInfo.cmake).
set(MIREL_BUILD_INFO_DIR ${CMAKE_BINARY_DIR}/generated/build-info)
add_custom_target(mirel_build_info ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${MIREL_BUILD_INFO_DIR}
          -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/MirelBuildInfo.cmake
  BYPRODUCTS ${MIREL_BUILD_INFO_DIR}/build_info.h ${MIREL_BUILD_INFO_DIR}/BUILD-INFO.txt
             ${MIREL_BUILD_INFO_DIR}/build_info.cmake
  COMMENT "Naming the commit of the build"
  VERBATIM)

# mirel_shipped_image(target DESCRIPTION text)
# - the load configuration (src/module/win/load_config.cpp): stack guard, SafeSEH
#   table, Control Flow Guard tables; the target's own code compiled with the
#   hardening flags and linked with --guard-cf;
# - a program gets the console subsystem 6.0 and 6.0 as the lowest Windows version,
#   as the DLLs have it (the toolchain leaves other programs at GNU ld's 4.0);
# - the version resource (cmake/version.rc.in), its CompanyName and LegalCopyright
#   from CMakeLists.txt, its Comments the commit.
function(mirel_shipped_image target)
  cmake_parse_arguments(I "" "DESCRIPTION" "" ${ARGN})
  get_target_property(_type ${target} TYPE)
  set(MIREL_RC_NAME ${target})
  set(MIREL_RC_DESCRIPTION "${I_DESCRIPTION}")
  if(_type STREQUAL "EXECUTABLE")
    set(MIREL_RC_FILETYPE VFT_APP)
    set(MIREL_RC_FILE_NAME ${target}.exe)
    target_link_options(${target} PRIVATE -Wl,--major-os-version=6 -Wl,--minor-os-version=0
      -Wl,--major-subsystem-version=6 -Wl,--minor-subsystem-version=0)
  else()
    set(MIREL_RC_FILETYPE VFT_DLL)
    set(MIREL_RC_FILE_NAME ${target}.dll)
  endif()
  set(_rc ${CMAKE_BINARY_DIR}/generated/version-rc/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/module/win/load_config.cpp ${_rc})
  set_source_files_properties(${_rc} TARGET_DIRECTORY ${target} PROPERTIES
    INCLUDE_DIRECTORIES ${MIREL_BUILD_INFO_DIR} OBJECT_DEPENDS ${MIREL_BUILD_INFO_DIR}/build_info.h)
  add_dependencies(${target} mirel_build_info)
  target_compile_options(${target} PRIVATE ${MIREL_HARDENING_FLAGS})
  # Unreferenced COMDAT sections (inline and template code of libstdc++'s archive
  # members) are left out.
  target_link_options(${target} PRIVATE -Wl,--guard-cf -Wl,--gc-sections)
endfunction()
