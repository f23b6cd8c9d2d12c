# Draws the icons afresh into OUT with DRAW and compares each with its
# committed file in COMMITTED: a change to the drawing must come with the
# files it draws (draw_icons packaging/windows/icons).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${DRAW} ${OUT} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "draw_icons ended with ${drawn}")
endif()
foreach(program unmint remint sb7_to_srec srec_to_sb7)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${program}.ico ${COMMITTED}/${program}.ico
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${COMMITTED}/${program}.ico is not what draw_icons draws; run: draw_icons ${COMMITTED}")
  endif()
endforeach()
