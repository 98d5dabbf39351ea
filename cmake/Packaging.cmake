include_guard(GLOBAL)

# The packaging texts, made from config/app.json at build time so nothing is copied by
# hand: the Windows resource script (for a Windows build; tools/check-resources.sh
# compiles and checks it) and the freedesktop entry that `cmake --install` places.
set(QUORLINTH_APP_CONFIG ${PROJECT_SOURCE_DIR}/config/app.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORLINTH_APP_CONFIG})
file(READ ${QUORLINTH_APP_CONFIG} quorlinth_app_json)
# The identifier names the desktop entry and the icon in the icon theme.
string(JSON QUORLINTH_APP_IDENTIFIER GET ${quorlinth_app_json} identity identifier)

set(QUORLINTH_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(QUORLINTH_RESOURCE_SCRIPT ${QUORLINTH_PACKAGING_DIR}/quorlinth.rc)
set(QUORLINTH_DESKTOP_ENTRY ${QUORLINTH_PACKAGING_DIR}/${QUORLINTH_APP_IDENTIFIER}.desktop)

add_custom_command(
  OUTPUT ${QUORLINTH_RESOURCE_SCRIPT} ${QUORLINTH_DESKTOP_ENTRY}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_resources.py
          --config ${QUORLINTH_APP_CONFIG} --source-dir ${PROJECT_SOURCE_DIR}
          --manifest ${PROJECT_SOURCE_DIR}/packaging/quorlinth.manifest
          --rc ${QUORLINTH_RESOURCE_SCRIPT}
          --desktop-template ${PROJECT_SOURCE_DIR}/packaging/quorlinth.desktop.in
          --desktop ${QUORLINTH_DESKTOP_ENTRY} --exec quorlinth
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_resources.py ${QUORLINTH_APP_CONFIG}
          ${PROJECT_SOURCE_DIR}/packaging/quorlinth.manifest
          ${PROJECT_SOURCE_DIR}/packaging/quorlinth.desktop.in
          ${PROJECT_SOURCE_DIR}/icons/icon.ico
  COMMENT "Writing the resource script and the desktop entry"
  VERBATIM)
add_custom_target(quorlinth_packaging ALL DEPENDS ${QUORLINTH_RESOURCE_SCRIPT} ${QUORLINTH_DESKTOP_ENTRY})
