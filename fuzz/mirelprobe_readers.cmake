# mirelprobe's readers over arbitrary files (--replay: snapshots and reports,
# seeded from the committed snapshots, and debug.log with seeds of its own;
# --keywords; --expect; a stream's lines, seeded from a few real ones; --merge's
# tallies), with limits per input that a reader whose work or
# memory outgrows its file breaks.
set(_support ${PROJECT_SOURCE_DIR}/tests/support)
set(_limits -timeout=10 -rss_limit_mb=1024)
foreach(reader IN ITEMS replay debug_log keywords expect stream tally)
  set(_seeds ${CMAKE_CURRENT_LIST_DIR}/corpus/mirelprobe_${reader})
  if(reader STREQUAL "replay")
    list(APPEND _seeds ${PROJECT_SOURCE_DIR}/tools/mirelprobe/snapshots)
  elseif(reader STREQUAL "keywords")
    list(APPEND _seeds ${CMAKE_CURRENT_LIST_DIR}/corpus/vga_list)
  endif()
  mirel_add_fuzzer(mirelprobe_${reader}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_${reader}_fuzz.cpp
    CORPUS ${_seeds}
    INCLUDES ${_support}
    OPTIONS ${_limits}
    LIBS mirelprobe_lib)
endforeach()

# The hostile files, each run once by its reader's fuzzer under limits that the
# faults they were made for break by far: a minute (the largest report takes
# about ten seconds under the sanitizers, the faults took minutes to hours
# natively) and 1 GiB (they took 2.5 GB and more).
if(MIREL_FUZZ AND NOT WIN32)
  add_executable(mirelprobe_hostile_files ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_hostile_files.cpp)
  target_include_directories(mirelprobe_hostile_files PRIVATE ${_support})
  target_link_libraries(mirelprobe_hostile_files PRIVATE mirelprobe_lib)
  target_link_options(mirelprobe_hostile_files PRIVATE -fsanitize=address,undefined)
  mirel_warnings(mirelprobe_hostile_files)
  set(_hostile ${CMAKE_CURRENT_BINARY_DIR}/hostile)
  add_test(NAME fuzz_hostile_files COMMAND mirelprobe_hostile_files ${_hostile})
  set_tests_properties(fuzz_hostile_files PROPERTIES LABELS fuzz FIXTURES_SETUP mirelprobe_hostile TIMEOUT 600)
  foreach(reader IN ITEMS replay keywords expect)
    add_test(NAME fuzz_hostile_${reader}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=quarantine_size_mb=16
              ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:mirelprobe_${reader}_fuzzer> -DFOLDER=${_hostile}/${reader}
              "-DOPTIONS=-timeout=60\;-rss_limit_mb=1024\;-detect_leaks=0\;-print_final_stats=1" -P ${CMAKE_CURRENT_LIST_DIR}/run_on_files.cmake)
    set_tests_properties(fuzz_hostile_${reader} PROPERTIES LABELS fuzz FIXTURES_REQUIRED mirelprobe_hostile TIMEOUT 600)
  endforeach()
endif()

# An expect file's verdict line, its quick scan against its document reading.
mirel_add_fuzzer(mirelprobe_expect_line
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_expect_line_fuzz.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/mirelprobe_expect_line
  LIBS mirelprobe_lib)

# The one-pass reader of plain snapshots checked against the document reader.
mirel_add_fuzzer(mirelprobe_snapshot_plain
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirelprobe_snapshot_plain_fuzz.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/mirelprobe_snapshot_plain ${PROJECT_SOURCE_DIR}/tools/mirelprobe/snapshots
  INCLUDES ${_support}
  OPTIONS ${_limits}
  LIBS mirelprobe_lib)
