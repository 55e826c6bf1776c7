# Runs the table generator into OUTPUT_DIR and compares its output with the
# files committed in SOURCE_DIR.
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(
  COMMAND ${GENTABLES} ${SOURCE_DIR}/data/published
          ${OUTPUT_DIR}/builtin_tables.cpp ${OUTPUT_DIR}/GENERATED.md
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gentables failed: ${result}")
endif()
foreach(pair "builtin_tables.cpp;data/builtin_tables.cpp" "GENERATED.md;data/published/GENERATED.md")
  list(GET pair 0 made)
  list(GET pair 1 committed)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/${made} ${SOURCE_DIR}/${committed}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${committed} is not what tools/gentables makes of data/published; "
                        "regenerate it (build target tristim_regenerate_tables) and review the diff")
  endif()
endforeach()
