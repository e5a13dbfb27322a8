# The release packages: `cmake --build --preset windows --target package` makes PeOffset-VERSION-win32.zip,
# flat, with the programs, both READMEs, the licence and SHA256SUMS; a Linux build's package target makes
# PeOffset-VERSION-linux-x86_64.zip, with the companion under bin/, its manual page under share/man/man1/
# and the documents under share/doc/PeOffset/, and the Debian package peoffset-cli_VERSION_ARCH.deb
# (package-debian.cmake). The version in the file names is the project() version, as in the version block
# and `peoffset-cli --version`.
# Included by the top-level CMakeLists.txt once every program and its install() rule exist.
# The programs are installed in CMake's default component; the documents in `documents`, which the zips
# hold; the Debian package holds the programs and the component `debian` instead (package-generators.cmake).

if(WIN32)
  set(PEOFFSET_INSTALL_DOCDIR .)
  set(PEOFFSET_PACKAGE_SYSTEM win32)
else()
  set(PEOFFSET_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" PEOFFSET_PACKAGE_SYSTEM)
endif()
install(FILES README.md README.zh-CN.md LICENSE DESTINATION ${PEOFFSET_INSTALL_DOCDIR} COMPONENT documents)

set(CPACK_GENERATOR ZIP)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${PEOFFSET_PACKAGE_SYSTEM})
# The files at the top of the zip, not in a folder named after the package.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Run on the zip's staged files: before the zip is made, writing SHA256SUMS; after, making the zip again in
# a fixed order and with fixed times, with Info-ZIP's zip.
find_program(CPACK_PEOFFSET_ZIP zip)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-checksums.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-archive.cmake)
# Read by cpack once for each generator: what each package holds.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-generators.cmake)

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package-debian.cmake)
endif()
include(CPack)
