# The Debian package of a Linux build, peoffset-cli_VERSION_ARCH.deb, made by CPack's DEB generator beside
# the zip: the companion in /usr/bin, stripped, its shell completions under /usr/share, its manual page
# compressed (gzip -9n, without a name or time, so that it is the same on every build), README.md and
# README.zh-CN.md, the copyright file in Debian's machine-readable form, written from LICENSE, and a
# changelog. Its dependencies are those that
# dpkg-shlibdeps finds. Made only where dpkg is, which tells the architecture.
find_program(PEOFFSET_DPKG dpkg)
if(NOT PEOFFSET_DPKG)
  message(STATUS "No dpkg: the package target makes no Debian package")
  return()
endif()
execute_process(COMMAND ${PEOFFSET_DPKG} --print-architecture
  OUTPUT_VARIABLE PEOFFSET_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(PEOFFSET_GZIP gzip REQUIRED)

set(PEOFFSET_DEBIAN_PACKAGE peoffset-cli)
set(PEOFFSET_DEBIAN_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PEOFFSET_DEBIAN_PACKAGE})
set(PEOFFSET_PACKAGE_CONTACT "The PeOffset developers <developers@peoffset.example.org>" CACHE STRING
  "The maintainer that the Debian package names: NAME <EMAIL>")
set(debian_files ${PROJECT_BINARY_DIR}/debian)

# The copyright file: LICENSE's copyright line and its text, the text indented by one space, with " ." for
# an empty line, under the licence's Debian name (Expat, the MIT licence of this text).
set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
file(READ ${licence_file} licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n" copyright_line "${licence}")
string(FIND "${licence}" "Permission is hereby granted" text_start)
if(NOT copyright_line OR text_start LESS 0)
  message(FATAL_ERROR "${licence_file} is not the MIT licence with its copyright line")
endif()
set(copyright_holders ${CMAKE_MATCH_1})
string(SUBSTRING "${licence}" ${text_start} -1 licence_text)
string(STRIP "${licence_text}" licence_text)
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
string(REPLACE "\n \n" "\n .\n" licence_text "${licence_text}")
file(CONFIGURE OUTPUT ${debian_files}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Source: ${PEOFFSET_HOME_PAGE_URL}

Files: *
Copyright: ${copyright_holders}
License: Expat
${licence_text}
" @ONLY)

# Debian wants a changelog in every package; a native package's has one entry for this version. Its date is
# the configure time, or SOURCE_DATE_EPOCH where that is set, so that a rebuild can be the same.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${debian_files}/changelog CONTENT
"${PEOFFSET_DEBIAN_PACKAGE} (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION} of PeOffset's command-line companion.

 -- ${PEOFFSET_PACKAGE_CONTACT}  ${changelog_date}
" @ONLY)

# Debian keeps manual pages and changelogs compressed.
set(compressed "")
foreach(source IN ITEMS ${PROJECT_SOURCE_DIR}/cli/peoffset-cli.1 ${debian_files}/changelog)
  get_filename_component(name ${source} NAME)
  set(copy ${debian_files}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${PEOFFSET_GZIP} -9 -n -f ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name} for the Debian package"
    VERBATIM)
  list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(peoffset_debian_files ALL DEPENDS ${compressed})

# Only in the Debian package, never in a plain `cmake --install`.
install(FILES ${debian_files}/compressed/peoffset-cli.1.gz DESTINATION ${PEOFFSET_INSTALL_MAN1DIR}
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES README.md README.zh-CN.md ${debian_files}/copyright ${debian_files}/compressed/changelog.gz
  DESTINATION ${PEOFFSET_DEBIAN_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

list(APPEND CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_NAME ${PEOFFSET_DEBIAN_PACKAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PEOFFSET_DEBIAN_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PEOFFSET_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PEOFFSET_HOME_PAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The description: its first line the summary, the rest the long text (package-description.txt, which the
# package's test reads too).
set(description_file ${CMAKE_CURRENT_LIST_DIR}/package-description.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description_file})
file(STRINGS ${description_file} description_lines)
list(POP_FRONT description_lines CPACK_PACKAGE_DESCRIPTION_SUMMARY)
list(JOIN description_lines "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
