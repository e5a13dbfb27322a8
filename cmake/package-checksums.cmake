# Run by CPack in the staging folder, after the install and before the archive is made: writes
# SHA256SUMS, one line per other file of the package in the form `sha256sum -c` reads, sorted by name.
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(REMOVE_ITEM staged SHA256SUMS)
list(SORT staged)
set(sums "")
foreach(name IN LISTS staged)
  file(SHA256 "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/SHA256SUMS" "${sums}")

