# RapidJSON, header-only: the installed headers, exposed as a folder of their own
# (MIREL_RAPIDJSON_DIR) so that the cross build never puts /usr/include on its path.
#
# Why one header is patched: RapidJSON 1.1.0 (Debian 12's) defines
# GenericStringRef's copy assignment, which assigns a const member. Nothing calls
# it, but clang 19 rejects the definition. document.h is copied with that one
# definition turned into a declaration, as later releases have it; every other
# header is a link to the installed one. A RapidJSON without the definition is
# copied unchanged.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(MIREL_RAPIDJSON_DIR ${CMAKE_BINARY_DIR}/third_party/include)

function(_mirel_rapidjson_folder)
  set(src ${RAPIDJSON_INCLUDE_DIR}/rapidjson)
  set(dst ${MIREL_RAPIDJSON_DIR}/rapidjson)
  if(IS_SYMLINK ${dst})
    file(REMOVE ${dst})
  endif()
  file(MAKE_DIRECTORY ${dst})
  file(GLOB entries RELATIVE ${src} ${src}/*)
  foreach(entry IN LISTS entries)
    if(NOT entry STREQUAL "document.h")
      file(CREATE_LINK ${src}/${entry} ${dst}/${entry} SYMBOLIC)
    endif()
  endforeach()
  file(READ ${src}/document.h document)
  string(REPLACE "GenericStringRef& operator=(const GenericStringRef& rhs) { s = rhs.s; length = rhs.length; }"
                 "GenericStringRef& operator=(const GenericStringRef& rhs);"
                 document "${document}")
  # An unchanged header rebuilds nothing.
  mirel_write_if_changed(${dst}/document.h "${document}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src}/document.h)
endfunction()

include(MirelWriteIfChanged)
_mirel_rapidjson_folder()
