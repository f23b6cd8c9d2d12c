# The Windows zip, made by `cpack` in the build folder: the programs,
# each with its version resource and manifest, side by side with the
# user's guide, the licence and the manual pages as HTML, the text files
# with the CR LF line ends Notepad and every Windows tool expect.
set(product_name "unmint and remint")
set(program_copyright "Copyright (c) 2026 ${CPACK_PACKAGE_VENDOR}")
set(manifest ${CMAKE_CURRENT_LIST_DIR}/windows/unmint-remint.manifest)
set(unmint_description "unmint - turns a binary S-record file into a flat 128 KiB image")
set(remint_description "remint - writes an edited image back into a copy of its record file")
set(sb7_to_srec_description "sb7_to_srec - writes the text S3/S7 form of a binary S-record file")
set(srec_to_sb7_description "srec_to_sb7 - turns a text S-record file into the binary records the programs read")
foreach(program unmint remint sb7_to_srec srec_to_sb7)
  set(program_file ${program}.exe)
  set(program_description ${${program}_description})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/windows/${program}.rc)
  # Drawn by tools/draw_icons.cpp.
  set(icon ${CMAKE_CURRENT_LIST_DIR}/windows/icons/${program}.ico)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in ${resource} @ONLY)
  target_sources(${program} PRIVATE ${resource})
  # windres reads the manifest and the icon when it compiles the resource.
  set_property(SOURCE ${resource} APPEND PROPERTY OBJECT_DEPENDS ${manifest} ${icon})
endforeach()

install(TARGETS unmint remint sb7_to_srec srec_to_sb7 RUNTIME DESTINATION .)
set(text_files ${CMAKE_CURRENT_BINARY_DIR}/windows/text)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt ${text_files}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${text_files}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${text_files}/README.txt ${text_files}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME unmint-remint-${PROJECT_VERSION}-windows-x64)
# The files at the zip's top, so that they unpack into the folder chosen.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# SHA256SUMS.txt: the SHA-256 of every other file of the zip, as
# `sha256sum -c` reads it, so that a user can check the unsigned programs
# (certutil -hashfile NAME SHA256 on Windows). Made after cpack has
# installed and stripped the files, from what it will pack.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows/checksums.cmake)
