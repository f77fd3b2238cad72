# Names the commit a build comes from, run at every build (cmake -P) so that a
# commit made since configure is never missed:
#   cmake -DSOURCE_DIR=tree -DOUT_DIR=folder -DNAME=product -DVERSION=x.y.z -P MirelBuildInfo.cmake
# writes, each only when its text changes (so nothing relinks for nothing):
#   build_info.h      MIREL_BUILD_COMMENTS, the version resources' Comments
#   BUILD-INFO.txt    the package's record: product, version, commit, release tag
#   build_info.cmake  MIREL_BUILD_EPOCH, the commit's time, for the archive entries
# The commit is the tree's HEAD, marked when the tree differs from it (tracked
# changes or new files not ignored). A copy of the tree without its history (as
# tools/check-reproducible makes) names it through MIREL_SOURCE_COMMIT and
# MIREL_SOURCE_EPOCH in the environment; a tree with neither says "unknown".
# A release is the commit tagged v<version> (docs/architecture.md, releases).
set(_commit unknown)
set(_epoch 315532800)  # 1980-01-01, the earliest time a ZIP entry holds
set(_tag)
if(DEFINED ENV{MIREL_SOURCE_COMMIT})
  set(_commit "$ENV{MIREL_SOURCE_COMMIT}")
  if(DEFINED ENV{MIREL_SOURCE_EPOCH})
    set(_epoch "$ENV{MIREL_SOURCE_EPOCH}")
  endif()
  if(DEFINED ENV{MIREL_SOURCE_TAG})
    set(_tag "$ENV{MIREL_SOURCE_TAG}")
  endif()
else()
  find_program(_git git)
  if(_git)
    execute_process(COMMAND ${_git} -C ${SOURCE_DIR} rev-parse --show-toplevel HEAD
                    OUTPUT_VARIABLE _out RESULT_VARIABLE _result ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" _out "${_out}")
    list(LENGTH _out _n)
    # Only the tree's own repository: never one that merely holds the folder.
    if(_result EQUAL 0 AND _n EQUAL 2)
      list(GET _out 0 _top)
      list(GET _out 1 _head)
      file(REAL_PATH "${_top}" _top)
      file(REAL_PATH "${SOURCE_DIR}" _src)
      if(_top STREQUAL _src)
        set(_commit ${_head})
        execute_process(COMMAND ${_git} -C ${SOURCE_DIR} status --porcelain
                        OUTPUT_VARIABLE _changes ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT _changes STREQUAL "")
          string(APPEND _commit "-modified")
        endif()
        execute_process(COMMAND ${_git} -C ${SOURCE_DIR} show -s --format=%ct HEAD
                        OUTPUT_VARIABLE _epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${_git} -C ${SOURCE_DIR} tag --points-at HEAD --list v${VERSION}
                        OUTPUT_VARIABLE _tag ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      endif()
    endif()
  endif()
endif()
if(NOT _epoch MATCHES "^[0-9]+$" OR _epoch LESS 315532800)
  set(_epoch 315532800)
endif()
if(_commit MATCHES "-modified$")
  set(_release "none (the tree differs from its commit)")
elseif(_tag STREQUAL "")
  set(_release "none (the commit carries no tag v${VERSION})")
else()
  set(_release ${_tag})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/MirelWriteIfChanged.cmake)
file(MAKE_DIRECTORY ${OUT_DIR})
mirel_write_if_changed(${OUT_DIR}/build_info.h "#define MIREL_BUILD_COMMENTS \"commit ${_commit}\"\n")
mirel_write_if_changed(${OUT_DIR}/BUILD-INFO.txt
  "product: ${NAME}\nversion: ${VERSION}\ncommit: ${_commit}\nrelease tag: ${_release}\n")
mirel_write_if_changed(${OUT_DIR}/build_info.cmake "set(MIREL_BUILD_EPOCH ${_epoch})\n")
