# Install rules: the command, the program behind it, its orientation file, icons, menu entry,
# AppStream metadata and manual page.
#
# The program opens "ita_data2.txt" from its current folder. The installed command is a small
# launcher that starts it in the folder the file is installed to (unless the caller's folder holds
# its own copy), and the desktop entry starts the launcher there too. The launcher, the entry and
# the manual page name the real prefix, which is only known when installing
# (`cmake --install build --prefix P`), so they are written then, not at configure time.
include(GNUInstallDirs)

# Relative to the prefix. A Debian games package sets games and share/games/itanarabe.
set(ITANARABE_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING "Folder of the itanarabe command")
set(ITANARABE_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/itanarabe" CACHE STRING
    "Folder of the program the command starts")
set(ITANARABE_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/itanarabe" CACHE STRING
    "Folder of ita_data2.txt, where the program is started")
# The project's homepage, for the AppStream metadata. PLACEHOLDER: the project has no homepage yet,
# and .example is a domain reserved never to be anyone's. Set the real one here before publishing
# the package: the AppStream id (the host's labels reversed, then "itanarabe") and the developer's
# id come from its host, and software centres key their data on the id for good.
set(ITANARABE_HOMEPAGE "https://itanarabe.example/" CACHE STRING
    "The project's homepage (a placeholder until the project has one)")
# Nothing in it that XML would read as markup.
if(NOT ITANARABE_HOMEPAGE MATCHES "^https?://([a-z0-9-]+(\\.[a-z0-9-]+)+)(/[^<>&\"' ]*)?$")
  message(FATAL_ERROR "ITANARABE_HOMEPAGE must be an http(s) URL with a lower-case host name: ${ITANARABE_HOMEPAGE}")
endif()
string(REGEX REPLACE "^www\\." "" host "${CMAKE_MATCH_1}")
# AppStream ids take no hyphens: an underscore stands in for one.
string(REPLACE "-" "_" host "${host}")
string(REPLACE "." ";" labels "${host}")
list(REVERSE labels)
list(JOIN labels "." ITANARABE_DEVELOPER_ID)
set(ITANARABE_APPSTREAM_ID "${ITANARABE_DEVELOPER_ID}.itanarabe")

if(TARGET itanarabe)
  install(TARGETS itanarabe RUNTIME DESTINATION ${ITANARABE_INSTALL_PROGRAMDIR})
endif()

install(FILES ${ITANARABE_DATA_FILE} DESTINATION ${ITANARABE_INSTALL_DATADIR})

# The icon is drawn as SVG; its PNGs are committed beside it (tools/make-icons.sh writes them), so
# that building needs no image tool. The window keeps its own 32 x 32 copy, built into the program.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/itanarabe.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}x${size}/itanarabe.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(ITANARABE_METAINFO ${CMAKE_BINARY_DIR}/packaging/${ITANARABE_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/itanarabe.metainfo.xml.in ${ITANARABE_METAINFO} @ONLY)
install(FILES ${ITANARABE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(CODE "
  set(ITANARABE_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(ITANARABE_WORK_DIR \"${CMAKE_BINARY_DIR}/packaging\")
  set(ITANARABE_BINDIR \"${ITANARABE_INSTALL_BINDIR}\")
  set(ITANARABE_PROGRAMDIR \"${ITANARABE_INSTALL_PROGRAMDIR}\")
  set(ITANARABE_DATADIR \"${ITANARABE_INSTALL_DATADIR}\")
  set(ITANARABE_SHAREDIR \"${CMAKE_INSTALL_DATADIR}\")
  set(ITANARABE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(ITANARABE_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/WritePrefixedFiles.cmake\")
")
