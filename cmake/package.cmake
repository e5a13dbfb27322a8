# The release package: `cmake --build --preset windows --target package` makes PeOffset-VERSION-win32.zip,
# flat, with the programs, both READMEs, the licence and SHA256SUMS; the native build's package holds the
# Linux programs under bin/ and the documents under share/doc/PeOffset/. The version in the file name is
# the project() version, as in the version block and `peoffset-cli --version`.
# Included at the end of the top-level CMakeLists.txt, once every program and its install() rule exist.
include(GNUInstallDirs)

if(WIN32)
  set(PEOFFSET_INSTALL_DOCDIR .)
  set(PEOFFSET_PACKAGE_SYSTEM win32)
else()
  set(PEOFFSET_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" PEOFFSET_PACKAGE_SYSTEM)
endif()
install(FILES README.md README.zh-CN.md LICENSE DESTINATION ${PEOFFSET_INSTALL_DOCDIR})

set(CPACK_GENERATOR ZIP)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${PEOFFSET_PACKAGE_SYSTEM})
# The files at the top of the zip, not in a folder named after the package.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Run on the staged files: before the zip is made, writing SHA256SUMS; after, making the zip again in a
# fixed order and with fixed times, with Info-ZIP's zip.
find_program(CPACK_PEOFFSET_ZIP zip)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-checksums.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-archive.cmake)
include(CPack)
