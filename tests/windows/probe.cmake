# GetDiscreteGraphicsInfo end to end through the real module: over the stand-in
# dxgi.dll (scenarios, log lines, references), under Wine's Windows 7, 8 and 10
# settings (each in a prefix of its own), and once over Wine's own DXGI.
mirel_add_wine_test(probe_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe_test.cpp
  LIBS dxgi_standin_api
  ARGS scenarios
  ENV WINEDLLOVERRIDES=dxgi=n
  TIMEOUT 180)
add_dependencies(probe_test mirelplayer_wrapper mirelplayer_sdk dxgi_standin)

# Each of these in a prefix of its own (see probe_prefix.sh).
foreach(version win7 win8 win10)
  mirel_add_wine_test(probe_version_${version} NO_EXECUTABLE
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/probe_prefix.sh ${CMAKE_BINARY_DIR}/wineprefix-${version}
            ${version} $<TARGET_FILE:probe_test> version ${version}
    ENV WINEDLLOVERRIDES=dxgi=n
    TIMEOUT 280)
endforeach()

mirel_add_wine_test(probe_wine_dxgi_smoke NO_EXECUTABLE
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/probe_prefix.sh --xvfb ${CMAKE_BINARY_DIR}/wineprefix-wine-dxgi
          default $<TARGET_FILE:probe_test> wine-dxgi
  ENV WINEDLLOVERRIDES=dxgi=b
  TIMEOUT 280)
