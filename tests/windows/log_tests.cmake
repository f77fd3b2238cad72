# The log facility with the real Windows calls (from mirel_core), and the
# DLL's own log line seen by a host in another folder. Each runs copies of itself
# in private temporary folders, so no "debug.log" lands in bin/.
mirel_add_wine_test(log_facility_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_facility_test.cpp LIBS mirel_core TIMEOUT 180)
target_include_directories(log_facility_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
mirel_add_wine_test(log_dll_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_dll_test.cpp TIMEOUT 180)
add_dependencies(log_dll_test mirelplayer_wrapper)
