# The sources are UTF-8; the program keeps its texts as GBK bytes, which only GCC can store
# (-fexec-charset). peoffset_gbk_texts(TARGET SOURCE) compiles one file of texts into TARGET so, every file
# of texts alike: with the build's own GCC, or in a clang build (the fuzz presets) with g++ beside it, the
# texts being plain data that need no instrumentation. A file of texts holds nothing but its literals, so
# that no other narrow literal is stored as GBK.
function(peoffset_gbk_texts target source)
  set(gbk_options -finput-charset=UTF-8 -fexec-charset=GBK)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_sources(${target} PRIVATE ${source})
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${gbk_options}")
  else()
    find_program(PEOFFSET_GBK_CXX g++ REQUIRED)
    get_filename_component(source_path ${source} ABSOLUTE)
    get_filename_component(name ${source} NAME_WE)
    get_filename_component(folder ${source_path} DIRECTORY)
    add_custom_command(OUTPUT ${name}.o
      COMMAND ${PEOFFSET_GBK_CXX} -std=c++17 -c ${gbk_options} -I${PROJECT_SOURCE_DIR} ${source_path} -o ${name}.o
      DEPENDS ${source_path} ${folder}/${name}.h
      COMMENT "Compiling the GBK texts ${source} with g++")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  endif()
endfunction()
