# Windows test programs run under Wine, in a private prefix made once per test run.
set(MIREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(MIREL_WINE_RUN ${PROJECT_SOURCE_DIR}/tools/wine-run)

add_test(NAME wine_prefix COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-prefix ${MIREL_WINEPREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 180 LABELS wine)

# Console helpers shared by the Windows test programs.
add_library(mirel_wincheck INTERFACE)
target_include_directories(mirel_wincheck INTERFACE ${PROJECT_SOURCE_DIR}/tests/windows/support)

# mirel_add_wine_test(NAME SOURCES ... [LIBS ...] [ARGS ...] [ENV K=V ...]
#                     [TIMEOUT s] [XVFB] [NO_EXECUTABLE] [COMMAND ...])
# Builds a console program from SOURCES and runs it under Wine; the program
# prints each failing check and exits non-zero when any failed.
function(mirel_add_wine_test name)
  cmake_parse_arguments(T "XVFB;NO_EXECUTABLE" "TIMEOUT" "SOURCES;LIBS;ARGS;ENV;COMMAND" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_NO_EXECUTABLE)
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE mirel_wincheck ${T_LIBS})
    mirel_warnings(${name})
  endif()
  set(_runner ${MIREL_WINE_RUN} --timeout ${T_TIMEOUT})
  if(T_XVFB)
    list(APPEND _runner --xvfb)
  endif()
  if(T_COMMAND)
    set(_cmd ${T_COMMAND})
  else()
    set(_cmd ${_runner} -- $<TARGET_FILE:${name}> ${T_ARGS})
  endif()
  add_test(NAME ${name} COMMAND ${_cmd})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine
    TIMEOUT ${T_TIMEOUT}
    LABELS wine
    ENVIRONMENT "WINEPREFIX=${MIREL_WINEPREFIX};MIREL_WINE_RUN=${MIREL_WINE_RUN};MIREL_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${T_ENV}")
endfunction()
