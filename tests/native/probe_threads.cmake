# The version record's first-use race, run again under ThreadSanitizer.
if(MIREL_SANITIZE STREQUAL "thread")
  add_test(NAME probe_threads_tsan COMMAND unit_probe --gtest_filter=WindowsVersion.Racing*:WindowsVersion.ProcessRecord*)
  set_tests_properties(probe_threads_tsan PROPERTIES LABELS tsan)
endif()
