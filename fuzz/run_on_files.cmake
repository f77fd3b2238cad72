# cmake -DFUZZER=... -DFOLDER=... -DOPTIONS="-timeout=30;-rss_limit_mb=1024" -P run_on_files.cmake
# Runs a libFuzzer binary once on each file of FOLDER: given files rather than a
# folder, libFuzzer runs them whole (a corpus would be cut to its length limit)
# under the per-input time and memory limits.
file(GLOB _files LIST_DIRECTORIES false ${FOLDER}/*)
if(NOT _files)
  message(FATAL_ERROR "no files in ${FOLDER}")
endif()
execute_process(COMMAND ${FUZZER} ${OPTIONS} ${_files} RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed on a file of ${FOLDER}: ${_result}")
endif()
