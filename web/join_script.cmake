# Joins the page's script from its parts into page.js, one classic script:
# a page opened from file:// loads no module script. The parts, in the
# order given, share the scope of one function in strict mode, so that
# each may use what any other declares; the lines that are only a comment
# are for the reader of the parts, and are left out. Written beside its
# name first, so that page.js is whole or not there.
#
#   cmake -Doutput=FILE -Dparts="A|B|..." -P join_script.cmake
string(REPLACE "|" ";" parts "${parts}")
set(script "'use strict';\n(function () {\n")
foreach(part IN LISTS parts)
  file(READ "${part}" text)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  string(APPEND script "${text}")
endforeach()
string(APPEND script "})();\n")
file(WRITE "${output}.part" "${script}")
file(RENAME "${output}.part" "${output}")
