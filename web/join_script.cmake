# Joins the page's script from its parts into page.js, one classic script:
# a page opened from file:// loads no module script. The parts, in the
# order given, share the scope of one function in strict mode, so that
# each may use what any other declares. What is for the reader of the
# parts is left out: the lines that are only a comment, blank lines and
# the white space that starts a line. The last would change a template
# literal that runs over lines, so a part that holds one (a line with an
# odd number of backticks) stops the build. Written beside its name
# first, so that page.js is whole or not there.
#
#   cmake -Doutput=FILE -Dparts="A|B|..." -P join_script.cmake
string(REPLACE "|" ";" parts "${parts}")
set(script "'use strict';\n(function () {\n")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  string(REGEX MATCH "\n[^`\n]*(`[^`\n]*`[^`\n]*)*`[^`\n]*\n" spanning "\n${text}")
  if(spanning)
    message(FATAL_ERROR "${part}: a template literal runs over lines:${spanning}")
  endif()
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(APPEND script "${text}")
endforeach()
string(APPEND script "\n})();\n")
file(WRITE "${output}.part" "${script}")
file(RENAME "${output}.part" "${output}")
