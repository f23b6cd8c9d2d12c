# Makes each mention of another of PAGES in the HTML page PAGE, which
# mandoc renders as "<b>remint</b>(1)", a link to that page's file beside
# it (remint.html), as the zip holds them. SELF is PAGE's own name; PAGES
# come separated by commas.
file(READ ${PAGE} html)
string(REPLACE "," ";" pages "${PAGES}")
foreach(other IN LISTS pages)
  if(NOT other STREQUAL SELF)
    string(REPLACE "<b>${other}</b>(1)" "<a href=\"${other}.html\"><b>${other}</b>(1)</a>" html "${html}")
  endif()
endforeach()
file(WRITE ${PAGE} "${html}")
