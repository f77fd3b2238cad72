# mirelprobe under Wine over the stand-in dxgi.dll: its reports of the real DLL's
# verdict for a handful of machines, keyword files, capture then replay, and the
# program's exit statuses. It runs in a fresh folder with copies of the DLLs
# (see probe_support.h); dxgi=n,b lets the launching copy in bin/ start on
# Wine's own dxgi.dll while the copy beside the stand-in loads the stand-in.
include(${PROJECT_SOURCE_DIR}/tests/support/mirelprobe_schema.cmake)
mirel_add_wine_test(mirelprobe_wine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_wine_test.cpp
  LIBS mirelprobe_lib dxgi_standin_api mirelprobe_schema_check
  ENV WINEDLLOVERRIDES=dxgi=n,b MIRELPROBE_SCHEMA_DOCS=Z:${CMAKE_BINARY_DIR}/mirelprobe-schema-docs
  TIMEOUT 240)
set_tests_properties(mirelprobe_wine_test PROPERTIES
  FIXTURES_SETUP mirelprobe_wine_docs FIXTURES_REQUIRED "wine;mirelprobe_wine_docs_folder")
mirel_schema_docs_check(mirelprobe_wine_schema_independent mirelprobe_wine_docs
  ${CMAKE_BINARY_DIR}/mirelprobe-schema-docs snapshot report batch expectLine checkSdk)
add_dependencies(mirelprobe_wine_test mirelprobe mirelplayer_wrapper mirelplayer_sdk dxgi_standin)

# The machine's context over Wine's own DXGI, in a prefix of its own set to
# Windows 10 (so IDXGIFactory2 is chosen) and under Xvfb (see probe_prefix.sh).
mirel_add_wine_test(mirelprobe_wine_dxgi NO_EXECUTABLE
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/probe_prefix.sh --xvfb ${CMAKE_BINARY_DIR}/wineprefix-mirelprobe-dxgi
          win10 $<TARGET_FILE:mirelprobe_wine_test> wine-dxgi
  ENV WINEDLLOVERRIDES=dxgi=b
  TIMEOUT 280)

# tools/run-main with a missing keyword file: its reason is on standard error by
# the time the script returns. It reconfigures and builds this build (a no-op
# here) and runs in a Wine prefix of its own, so it runs alone.
add_test(NAME mirelprobe_run_main_stderr
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/scripts/run_main_stderr.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(mirelprobe_run_main_stderr PROPERTIES RUN_SERIAL TRUE TIMEOUT 300 LABELS wine)
