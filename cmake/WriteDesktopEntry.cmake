# Writes itanarabe.desktop for the prefix being installed to; runs inside `cmake --install`.
#
# Expects ITANARABE_DESKTOP_TEMPLATE, ITANARABE_DESKTOP_WORK_DIR, ITANARABE_BINDIR and
# ITANARABE_DATADIR from the install rules, and CMAKE_INSTALL_PREFIX from cmake itself.

# A relative --prefix would give the menu a path that means nothing outside this shell.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

function(itanarabe_install_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

itanarabe_install_path(bindir "${ITANARABE_BINDIR}")
itanarabe_install_path(datadir "${ITANARABE_DATADIR}")
set(program "${bindir}/itanarabe")
set(dataFolder "${datadir}/itanarabe")

# Exec is split like a shell command line: a path with a blank or a reserved character has to be
# quoted, and inside the quotes ", `, $ and \ take a backslash. A literal % is written %%. On top
# of that every value of the file escapes its own backslashes.
set(exec "${program}")
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\\" "\\\\" path "${dataFolder}")

set(ITANARABE_DESKTOP_EXEC "${exec}")
set(ITANARABE_DESKTOP_PATH "${path}")
set(entry "${ITANARABE_DESKTOP_WORK_DIR}/itanarabe.desktop")
configure_file("${ITANARABE_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
# file(INSTALL) puts DESTDIR in front of the absolute destination and records the file in the
# install manifest, like every other installed file.
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${entry}")
