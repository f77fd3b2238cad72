# The keyword list update through the real DLL, over the stand-in dxgi.dll with
# one known adapter: nesting far deeper than a 32-bit thread's stack would
# survive recursively, and updates racing probes.
foreach(name vga_list_deep_test vga_list_stress_wine_test)
  mirel_add_wine_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
    LIBS dxgi_standin_api
    ENV WINEDLLOVERRIDES=dxgi=n
    TIMEOUT 180)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_dependencies(${name} mirelplayer_wrapper mirelplayer_sdk dxgi_standin)
endforeach()
