# `cmake --install`: the program, its desktop entry and its icons in the hicolor theme.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)

install(TARGETS quorlinth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUORLINTH_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The PNG icons made in icons/, under the name the desktop entry's Icon key gives.
foreach(icon IN ITEMS "32x32.png:32" "128x128.png:128" "128x128@2x.png:256")
  string(REPLACE ":" ";" icon ${icon})
  list(GET icon 0 file)
  list(GET icon 1 side)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps
          RENAME ${QUORLINTH_APP_IDENTIFIER}.png)
endforeach()
