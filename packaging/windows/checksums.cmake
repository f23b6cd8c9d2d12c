# Run by cpack in the staging folder, before the zip is made: writes
# SHA256SUMS.txt beside the files, one line each, "HASH  NAME", in the
# order of the names, with CR LF as the zip's other text files have.
# Every file staged counts, whatever installed it, so the list is read
# from the folder rather than kept by hand.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB names RELATIVE ${staged} ${staged}/*)
list(REMOVE_ITEM names SHA256SUMS.txt)
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${staged}/${name} hash)
  string(APPEND sums "${hash}  ${name}\r\n")
endforeach()
file(WRITE ${staged}/SHA256SUMS.txt "${sums}")
