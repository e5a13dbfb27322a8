# Run by CPack after it has made the zip: makes it again from the same staged files with Info-ZIP's zip,
# so that two builds of one commit give the same bytes. CPack's own zip writes the entries in the order
# the file system lists them (on ext4 a hash order seeded per file system) and `cmake -E tar` writes each
# file's access and change times; `zip -X` writes neither, and takes the files in name order here.
if(NOT CPACK_PEOFFSET_ZIP)
  message(FATAL_ERROR "the package needs Info-ZIP's zip, which the configure step did not find")
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(SORT staged)

# The files' modification time is all that the zip keeps of them: SOURCE_DATE_EPOCH, where it is set.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND touch -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged}
    WORKING_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${package}")
  # A zip entry's date and time are local time: in UTC, packages made in any time zone are the same.
  # -X: no owner and no extra times; -D: no folder entries.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 "${CPACK_PEOFFSET_ZIP}" -X -D -q "${package}" ${staged}
    WORKING_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
