# The Wine-side benchmark of GetDiscreteGraphicsInfo (bench/probe_wine_bench.cpp).
# Built with the Windows programs but not registered as a test: it is run by hand.
add_executable(probe_wine_bench ${PROJECT_SOURCE_DIR}/bench/probe_wine_bench.cpp)
target_include_directories(probe_wine_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(probe_wine_bench PRIVATE mirel_wincheck dxgi_standin_api)
mirel_warnings(probe_wine_bench)
add_dependencies(probe_wine_bench mirelplayer_wrapper mirelplayer_sdk dxgi_standin)
