# The Debian package, made by `cpack -G DEB` in the build folder: the two
# programs, sb7_to_srec, their manual pages and their bash completion,
# with the copyright file and the changelog Debian's policy asks for. The
# programs are linked statically, so the package depends on nothing.
set(UNMINT_REMINT_MAINTAINER "The unmint and remint developers <unmint-remint@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(deb_name unmint-remint)
set(deb_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${deb_name})
set(deb_files ${CMAKE_CURRENT_BINARY_DIR}/debian)

# The copyright file in Debian's machine-readable form: the license text
# indented by one space, its empty lines written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${deb_files}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${deb_name}\n"
     "\n"
     "Files: *\n"
     "Copyright: 2026 The unmint and remint developers\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     "${license_text}")

# A native package keeps its changelog as changelog.gz, gzipped without
# name or time stamp so that the package is the same on every build.
file(WRITE ${deb_files}/changelog
     "${deb_name} (${PROJECT_VERSION}) unstable; urgency=medium\n"
     "\n"
     "  * First packaged release: unmint, remint and sb7_to_srec with their\n"
     "    manual pages and bash completion.\n"
     "\n"
     " -- ${UNMINT_REMINT_MAINTAINER}  Tue, 22 Dec 2026 12:00:00 +0000\n")
find_program(UNMINT_REMINT_GZIP gzip)
if(UNMINT_REMINT_GZIP)
  execute_process(COMMAND ${UNMINT_REMINT_GZIP} -9nc ${deb_files}/changelog OUTPUT_FILE ${deb_files}/changelog.gz
                  COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${deb_files}/copyright ${deb_files}/changelog.gz DESTINATION ${deb_docdir})
else()
  install(FILES ${deb_files}/copyright ${deb_files}/changelog DESTINATION ${deb_docdir})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${deb_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${UNMINT_REMINT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "extract and write back flat images of binary S-record files")
# One quoted argument, each line continued by its backslash: a list of
# strings would lose every ";" of the text where its elements join.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "unmint turns a binary S-record file (.sb7) into a flat image of 131,072\n\
bytes, with a fill byte wherever no record puts one. remint writes an\n\
edited image back into a copy of the record file in which only data\n\
bytes and checksums change. Both also read text S-records and Intel HEX.\n\
sb7_to_srec writes the text S3/S7 form of a record file for tools that\n\
read only that; srec_to_sb7 turns a text S-record or Intel HEX file into\n\
a record file.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${UNMINT_REMINT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(CMAKE_OBJCOPY)
  set(CPACK_UNMINT_REMINT_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_UNMINT_REMINT_PROGRAMS unmint remint sb7_to_srec srec_to_sb7)
  set(CPACK_UNMINT_REMINT_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_strip.cmake)
endif()

# The programs are static on purpose: loading shared libraries would be
# most of the cost of a run, and the package then needs nothing else.
file(WRITE ${deb_files}/lintian-overrides
     "# Linked statically on purpose: a run is over in well under a millisecond,\n"
     "# and loading shared libraries would be most of it.\n"
     "${deb_name}: statically-linked-binary [usr/bin/*]\n")
install(FILES ${deb_files}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${deb_name})
