# The stand-in dxgi.dll driven directly: adapters, failures and the call record.
mirel_add_wine_test(dxgi_standin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxgi_standin_test.cpp
  LIBS dxgi_standin_api
  ENV WINEDLLOVERRIDES=dxgi=n)
add_dependencies(dxgi_standin_test dxgi_standin)
