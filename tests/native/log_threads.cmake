# The log file's first-use race, run again under ThreadSanitizer.
if(MIREL_SANITIZE STREQUAL "thread")
  add_test(NAME log_threads_tsan COMMAND unit_log --gtest_filter=LogThreads.*)
  set_tests_properties(log_threads_tsan PROPERTIES LABELS tsan)
endif()
