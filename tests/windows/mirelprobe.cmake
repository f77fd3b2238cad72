# mirelprobe under Wine over the stand-in dxgi.dll: its reports of the real DLL's
# verdict for a handful of machines, keyword files, capture then replay, and the
# program's exit statuses. It runs in a fresh folder with copies of the DLLs
# (see probe_support.h); dxgi=n,b lets the launching copy in bin/ start on
# Wine's own dxgi.dll while the copy beside the stand-in loads the stand-in.
mirel_add_wine_test(mirelprobe_wine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_wine_test.cpp
  LIBS mirelprobe_lib dxgi_standin_api
  ENV WINEDLLOVERRIDES=dxgi=n,b
  TIMEOUT 240)
add_dependencies(mirelprobe_wine_test mirelprobe mirelplayer_wrapper mirelplayer_sdk dxgi_standin)
