# Renders each page in PAGES as man would for a terminal of 80 columns, with
# every warning man and groff can give, and fails on any of them: a warning
# is text a reader gets wrong or not at all. lintian renders the pages the
# same way.
find_program(MAN man)
if(NOT MAN)
  message("man is not installed: the pages are not checked")
  return()
endif()
find_program(GROFF groff)
find_program(MANDOC mandoc)
set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)
string(ASCII 8 backspace)
set(failed "")
foreach(page IN LISTS PAGES)
  get_filename_component(name ${page} NAME_WE)
  execute_process(COMMAND ${MAN} --warnings=all -E UTF-8 -l -Tutf8 ${page}
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
  # man leaves out some of groff's own warnings, such as an unknown macro
  # near the end of a page.
  if(GROFF AND status EQUAL 0)
    execute_process(COMMAND ${GROFF} -ww -z -man ${page} ERROR_VARIABLE groff_warnings RESULT_VARIABLE status)
    string(APPEND warnings "${groff_warnings}")
  endif()
  # mandoc, which renders the pages as HTML for Windows, finds broken
  # scopes that groff lets pass.
  if(MANDOC AND status EQUAL 0)
    execute_process(COMMAND ${MANDOC} -Wwarning -Tutf8 ${page} OUTPUT_QUIET ERROR_VARIABLE mandoc_warnings
                    RESULT_VARIABLE status)
    string(APPEND warnings "${mandoc_warnings}")
  endif()
  # Bold and underline come as overstrikes when the output is no terminal.
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
  string(TOUPPER "${name}" title)
  if(NOT status EQUAL 0)
    string(APPEND failed "${page}: man, groff or mandoc ends with ${status}\n${warnings}")
  elseif(NOT warnings STREQUAL "")
    string(APPEND failed "${page}: warnings\n${warnings}")
  elseif(NOT text MATCHES "^${title}\\(1\\)" OR NOT text MATCHES "\nNAME\n +${name} ")
    string(APPEND failed "${page}: no ${title}(1) heading or NAME line in what man shows\n")
  elseif(text MATCHES "@[A-Z_]+@")
    string(APPEND failed "${page}: a placeholder is left: ${CMAKE_MATCH_0}\n")
  endif()
endforeach()
if(NOT failed STREQUAL "")
  message(FATAL_ERROR "${failed}")
endif()
