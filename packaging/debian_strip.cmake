# Run by cpack on the staged files before it packs them: drops the
# sections that the plain strip of CPACK_STRIP_FILES leaves, as Debian's
# own packaging does.
foreach(program IN LISTS CPACK_UNMINT_REMINT_PROGRAMS)
  set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_UNMINT_REMINT_BINDIR}/${program})
  execute_process(COMMAND ${CPACK_UNMINT_REMINT_OBJCOPY} --remove-section=.comment --remove-section=.note ${staged}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
