# Read by cpack once for each generator, with CPACK_GENERATOR set to it: what each package holds. A zip
# holds what `cmake --install` puts in place: the programs and the documents. The Debian package holds the
# programs and the component `debian`, the files laid out as Debian wants them (package-debian.cmake),
# stripped, and CPack alone makes it.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project_name)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    ${build_dir} ${project_name} Unspecified /
    ${build_dir} ${project_name} debian /)
  set(CPACK_STRIP_FILES ON)
  unset(CPACK_PRE_BUILD_SCRIPTS)
  unset(CPACK_POST_BUILD_SCRIPTS)
endif()
