# The release package as a host team receives it: installed into a fresh folder,
# then checked file by file, read through its PDB, its import library linked by an
# MSVC-mode host that runs under Wine against the installed DLL.
find_program(MIREL_PDBUTIL llvm-pdbutil-19 REQUIRED)
find_program(MIREL_READOBJ llvm-readobj-19 REQUIRED)
find_program(MIREL_SYMBOLIZER llvm-symbolizer-19 REQUIRED)
find_program(MIREL_CLANG clang-19 REQUIRED)
find_program(MIREL_LLD_LINK lld-link-19 REQUIRED)
find_program(MIREL_OPENSSL openssl REQUIRED)

set(_pkg ${CMAKE_BINARY_DIR}/package-test)
add_test(NAME package_install
  COMMAND bash -c "rm -rf \"$1\" && \"$2\" --install \"$3\" --prefix \"$1\"" _
          ${_pkg}/root ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(package_install PROPERTIES FIXTURES_SETUP package LABELS package)

# About a fifth of the DLL is the unwind tables of libstdc++'s inline and template
# functions; the bound leaves room for modest growth, not for a run-time or debug
# information creeping back in. The test prints the size it measured.
set(MIREL_DLL_SIZE_BOUND 1114112)
add_test(NAME package_files_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_package.sh ${_pkg}/root ${MIREL_DLL_SIZE_BOUND}
          ${CMAKE_OBJDUMP} ${MIREL_READOBJ} ${MIREL_PDBUTIL} ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME package_pdb_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_pdb.sh ${_pkg}/root/bin/mirelplayer_wrapper.dll
          ${CMAKE_OBJDUMP} ${MIREL_PDBUTIL} ${MIREL_SYMBOLIZER}
          gpu:ProbeDiscreteGraphics player:CreatePlayerWrapper diagnostics:ConvertWideToUtf8)
add_test(NAME package_import_lib_check
  COMMAND ${MIREL_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_import_lib.py
          ${_pkg}/root/lib/mirelplayer_wrapper.lib ${PROJECT_SOURCE_DIR}/src/module/mirelplayer_wrapper.def)
# The package names its commit (BUILD-INFO.txt, each image's version resource) and
# lists every file's hash.
add_test(NAME package_record_check
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_package_record.py ${_pkg}/root ${PROJECT_SOURCE_DIR})
set_tests_properties(package_files_check package_pdb_check package_import_lib_check package_record_check PROPERTIES
  FIXTURES_REQUIRED package LABELS package)

mirel_add_wine_test(package_msvc_host NO_EXECUTABLE
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_package_host.sh ${_pkg}/root ${_pkg}/host
          ${MIREL_CLANG} ${MIREL_LLD_LINK} ${CMAKE_FIND_ROOT_PATH}/lib/libkernel32.a ${CMAKE_OBJDUMP}
          ${MIREL_STANDIN_SDK_DLL} ${MIREL_WINE_RUN} ${CMAKE_CURRENT_LIST_DIR}/package_host/package_host.cpp)
set_tests_properties(package_msvc_host PROPERTIES FIXTURES_REQUIRED "wine;package" LABELS "wine;package")

# The sample host of the package, built against it as an MSVC user builds it, and
# run under Wine.
mirel_add_wine_test(package_sample_host NO_EXECUTABLE
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_package_sample.sh ${_pkg}/root ${_pkg}/sample
          ${MIREL_CLANG} ${MIREL_LLD_LINK} ${CMAKE_FIND_ROOT_PATH}/lib/libkernel32.a
          ${CMAKE_FIND_ROOT_PATH}/lib/libmsvcrt.a ${MIREL_STANDIN_SDK_DLL} ${MIREL_WINE_RUN}
          ${CMAKE_CURRENT_LIST_DIR}/package_sample ${CMAKE_TOOLCHAIN_FILE} ${PROJECT_VERSION} ${CMAKE_COMMAND})
set_tests_properties(package_sample_host PROPERTIES FIXTURES_REQUIRED "wine;package" LABELS "wine;package")

# tools/make-package refuses what it cannot follow before building anything.
add_test(NAME package_make_usage
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_package_usage.sh ${PROJECT_SOURCE_DIR}/tools/make-package
          ${_pkg}/make-usage)
set_tests_properties(package_make_usage PROPERTIES LABELS package)

# A package signed by a throwaway certificate, checked file by file against it.
if(NOT MIREL_OSSLSIGNCODE)
  message(FATAL_ERROR "the package tests need osslsigncode (tools/bootstrap installs it)")
endif()
add_test(NAME package_signed
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_signed.sh ${CMAKE_BINARY_DIR} ${_pkg}/signed ${CMAKE_CPACK_COMMAND}
          ${MIREL_OSSLSIGNCODE} ${MIREL_OPENSSL})
set_tests_properties(package_signed PROPERTIES LABELS package TIMEOUT 180)

mirel_add_wine_test(version_resource_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_resource_test.cpp LIBS version)
target_include_directories(version_resource_test PRIVATE ${MIREL_GENERATED_INCLUDE_DIR} ${MIREL_BUILD_INFO_DIR})
target_compile_definitions(version_resource_test PRIVATE "MIREL_DLL_DESCRIPTION=\"${PROJECT_DESCRIPTION}\""
  "MIREL_PROBE_DESCRIPTION=\"${MIREL_PROBE_DESCRIPTION}\"" "MIREL_COMPANY_NAME=\"${MIREL_COMPANY_NAME}\""
  "MIREL_LEGAL_COPYRIGHT=\"${MIREL_LEGAL_COPYRIGHT}\"")
add_dependencies(version_resource_test mirelplayer_wrapper mirelprobe mirel_build_info)

# Packaging the same build again gives the same archives.
if(MIREL_TESTKIT)
  add_test(NAME package_zip_twice
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_zip_twice.sh ${CMAKE_BINARY_DIR} ${_pkg}/zip-twice
            ${CMAKE_CPACK_COMMAND} ${MIREL_SYSTEM_PYTHON})
  set_tests_properties(package_zip_twice PROPERTIES LABELS package TIMEOUT 180)
endif()

# The host test kit, made by CPack beside the package, used as a host team uses it.
if(MIREL_TESTKIT)
  mirel_add_wine_test(package_testkit NO_EXECUTABLE
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_testkit.sh ${CMAKE_BINARY_DIR} ${_pkg}/testkit ${CMAKE_CPACK_COMMAND}
            ${_pkg}/root ${CMAKE_COMMAND} ${CMAKE_TOOLCHAIN_FILE} ${MIREL_CLANG} ${MIREL_WINE_RUN}
            ${CMAKE_CURRENT_LIST_DIR}/testkit_host ${PROJECT_VERSION})
  set_tests_properties(package_testkit PROPERTIES FIXTURES_REQUIRED "wine;package" LABELS "wine;package")
endif()
