# Writes the files that name install paths (the command, the desktop entry, the manual page) for
# the prefix being installed to; runs inside `cmake --install`.
#
# Expects ITANARABE_SOURCE_DIR, ITANARABE_WORK_DIR, ITANARABE_VERSION and the folders
# ITANARABE_BINDIR, ITANARABE_PROGRAMDIR, ITANARABE_DATADIR, ITANARABE_SHAREDIR and ITANARABE_MANDIR
# from the install rules, and CMAKE_INSTALL_PREFIX from cmake itself.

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
itanarabe_install_path(programdir "${ITANARABE_PROGRAMDIR}")
itanarabe_install_path(dataFolder "${ITANARABE_DATADIR}")
itanarabe_install_path(sharedir "${ITANARABE_SHAREDIR}")
itanarabe_install_path(mandir "${ITANARABE_MANDIR}")
set(command "${bindir}/itanarabe")
set(program "${programdir}/itanarabe")

# The launcher: each path inside single quotes, where only ' itself needs care.
string(REPLACE "'" "'\\''" ITANARABE_LAUNCHER_PROGRAM "${program}")
string(REPLACE "'" "'\\''" ITANARABE_LAUNCHER_DATA "${dataFolder}")
configure_file("${ITANARABE_SOURCE_DIR}/packaging/itanarabe.sh.in" "${ITANARABE_WORK_DIR}/itanarabe" @ONLY)
file(INSTALL DESTINATION "${bindir}" TYPE PROGRAM FILES "${ITANARABE_WORK_DIR}/itanarabe")

# Exec is split like a shell command line: a path with a blank or a reserved character has to be
# quoted, and inside the quotes ", `, $ and \ take a backslash. A literal % is written %%. On top
# of that every value of the file escapes its own backslashes.
set(exec "${command}")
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
set(entry "${ITANARABE_WORK_DIR}/itanarabe.desktop")
configure_file("${ITANARABE_SOURCE_DIR}/packaging/itanarabe.desktop.in" "${entry}" @ONLY)
# file(INSTALL) puts DESTDIR in front of the absolute destination and records the file in the
# install manifest, like every other installed file.
file(INSTALL DESTINATION "${sharedir}/applications" TYPE FILE FILES "${entry}")

# In roff a backslash starts an escape and a leading . or ' a request; \e prints a backslash and
# \& before a dot keeps it text.
function(itanarabe_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "." "\\&." text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
itanarabe_roff(ITANARABE_MAN_COMMAND "${command}")
itanarabe_roff(ITANARABE_MAN_DATA "${dataFolder}")
configure_file("${ITANARABE_SOURCE_DIR}/packaging/itanarabe.6.in" "${ITANARABE_WORK_DIR}/itanarabe.6" @ONLY)
file(INSTALL DESTINATION "${mandir}/man6" TYPE FILE FILES "${ITANARABE_WORK_DIR}/itanarabe.6")
