# Writes SHA256SUMS at the top of a package tree: the SHA-256 of every other file,
# one "HASH  PATH" line each in byte order of the paths, as `sha256sum -c` reads it.
# Run last by `cmake --install` (the tree is its prefix) and by CPack after
# signing (CPACK_TEMPORARY_INSTALL_DIRECTORY), so the list holds the bytes shipped.
if(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
  set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
else()
  set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
endif()
file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${_root}" "${_root}/*")
list(REMOVE_ITEM _files SHA256SUMS)
list(SORT _files COMPARE STRING)
set(_sums)
foreach(f IN LISTS _files)
  file(SHA256 "${_root}/${f}" _hash)
  string(APPEND _sums "${_hash}  ${f}\n")
endforeach()
file(WRITE "${_root}/SHA256SUMS" "${_sums}")
