# Draws the art into an empty scratch folder and compares it with the committed files: the same names,
# and the same bytes in each.
#   cmake -DPROGRAM=draw_art -DSCRATCH=DIR [-DSCRATCH_FOR_PROGRAM=DIR] -DCOMMITTED=DIR -DFILES=a.bmp;b.ico
#     -P compare-art.cmake
# PROGRAM may start with a runner (Wine); SCRATCH_FOR_PROGRAM is the scratch folder as the program sees it.
if(NOT SCRATCH_FOR_PROGRAM)
  set(SCRATCH_FOR_PROGRAM ${SCRATCH})
endif()
list(FILTER PROGRAM EXCLUDE REGEX "^$")  # no runner natively

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
# Its output goes to a file, not a pipe: a Wine server that the runner starts outlives the program and
# would keep a pipe open, and this script waiting for its end.
set(log ${SCRATCH}.log)
execute_process(COMMAND ${PROGRAM} ${SCRATCH_FOR_PROGRAM} RESULT_VARIABLE status OUTPUT_FILE ${log}
  ERROR_FILE ${log})
if(NOT status EQUAL 0)
  file(READ ${log} output)
  message(FATAL_ERROR "draw_art failed (${status}):\n${output}")
endif()

file(GLOB drawn RELATIVE ${SCRATCH} ${SCRATCH}/*)
list(SORT drawn)
set(expected ${FILES})
list(SORT expected)
if(NOT drawn STREQUAL expected)
  message(FATAL_ERROR "draw_art wrote [${drawn}], the build embeds [${expected}]")
endif()

set(differing "")
foreach(name IN LISTS FILES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name} ${COMMITTED}/${name}
    RESULT_VARIABLE different)
  if(different)
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "drawn differently from the committed files: ${differing} (see ${SCRATCH})")
endif()
list(LENGTH FILES count)
message(STATUS "all ${count} art files drawn byte for byte as committed")
