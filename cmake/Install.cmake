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

# The Debian package of what the rules above install (tools/make-deb.sh); `make package`
# configures a tree for the prefix /usr and builds this target.
set(QUORLINTH_PACKAGE_MAINTAINER "Quorlinth developers <developers@quorlinth.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(QUORLINTH_DEBIAN_DIR ${QUORLINTH_PACKAGING_DIR}/debian)
set(QUORLINTH_DEBIAN_TEXTS ${QUORLINTH_DEBIAN_DIR}/control ${QUORLINTH_DEBIAN_DIR}/changelog
    ${QUORLINTH_DEBIAN_DIR}/copyright)
add_custom_command(
  OUTPUT ${QUORLINTH_DEBIAN_TEXTS}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_deb.py
          --config ${QUORLINTH_APP_CONFIG} --template ${PROJECT_SOURCE_DIR}/packaging/debian-control.in
          --maintainer ${QUORLINTH_PACKAGE_MAINTAINER} --out-dir ${QUORLINTH_DEBIAN_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_deb.py ${PROJECT_SOURCE_DIR}/tools/gen_resources.py
          ${QUORLINTH_APP_CONFIG} ${PROJECT_SOURCE_DIR}/packaging/debian-control.in
  COMMENT "Writing the Debian package's control, changelog and copyright"
  VERBATIM)
add_custom_target(deb
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/make-deb.sh ${CMAKE_BINARY_DIR} ${QUORLINTH_DEBIAN_DIR} ${CMAKE_BINARY_DIR}
  DEPENDS ${QUORLINTH_DEBIAN_TEXTS}
  VERBATIM)
add_dependencies(deb quorlinth quorlinth_web_process quorlinth_packaging)
