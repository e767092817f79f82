# Install rules: the program, its orientation file, its icon and a desktop entry for the menu.
#
# The program opens "ita_data2.txt" from its current folder, so the desktop entry starts it in the
# folder the file is installed to. The entry names the real prefix, which is only known when
# installing (`cmake --install build --prefix P`), so it is written then, not at configure time.
include(GNUInstallDirs)

if(TARGET itanarabe)
  install(TARGETS itanarabe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${ITANARABE_DATA_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/itanarabe)

set(ITANARABE_ICON_FILE ${CMAKE_SOURCE_DIR}/app/qt/itanarabe.xpm)
if(EXISTS ${ITANARABE_ICON_FILE})
  install(FILES ${ITANARABE_ICON_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
endif()

install(CODE "
  set(ITANARABE_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/itanarabe.desktop.in\")
  set(ITANARABE_DESKTOP_WORK_DIR \"${CMAKE_BINARY_DIR}/packaging\")
  set(ITANARABE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ITANARABE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/WriteDesktopEntry.cmake\")
")
