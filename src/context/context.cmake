# The compiled-in application context: configuration, product information, packaged assets and
# the window icon, all generated from config/, dist/ and icons/.
file(GLOB QUORLINTH_CONTEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

# The configuration.
add_custom_command(
  OUTPUT ${QUORLINTH_GEN_DIR}/app_config_data.cpp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_config.py
          --config ${PROJECT_SOURCE_DIR}/config/app.json --output ${QUORLINTH_GEN_DIR}/app_config_data.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_config.py ${PROJECT_SOURCE_DIR}/config/app.json
  VERBATIM)

# The start page, with the service address written in, packed into the asset table.
set(SERVICE_ADDRESS ${QUORLINTH_SERVICE_ADDRESS})
configure_file(${PROJECT_SOURCE_DIR}/dist/index.html ${CMAKE_BINARY_DIR}/dist/index.html @ONLY)
add_custom_command(
  OUTPUT ${QUORLINTH_GEN_DIR}/asset_table_data.cpp
  COMMAND pack_assets --output ${QUORLINTH_GEN_DIR}/asset_table_data.cpp
          /index.html=${CMAKE_BINARY_DIR}/dist/index.html
  DEPENDS pack_assets ${CMAKE_BINARY_DIR}/dist/index.html
  VERBATIM)

# The global page scripts: the __HOST__ object, then its shell member.
embed_text(${QUORLINTH_GEN_DIR}/host_script.cpp context::scripts host
           ${PROJECT_SOURCE_DIR}/src/platform/scripts/host.js)
embed_text(${QUORLINTH_GEN_DIR}/shell_script.cpp context::scripts shell
           ${PROJECT_SOURCE_DIR}/src/platform/scripts/shell.js)

set(QUORLINTH_CONTEXT_GENERATED
  ${QUORLINTH_GEN_DIR}/app_config_data.cpp ${QUORLINTH_GEN_DIR}/asset_table_data.cpp
  ${QUORLINTH_GEN_DIR}/host_script.cpp ${QUORLINTH_GEN_DIR}/shell_script.cpp)

# The default window icon: the first image of icons/icon.ico, decoded.
include(${PROJECT_SOURCE_DIR}/cmake/IconPixels.cmake OPTIONAL RESULT_VARIABLE QUORLINTH_HAVE_ICON_PIXELS)
if(QUORLINTH_HAVE_ICON_PIXELS)
  quorlinth_icon_pixels(${QUORLINTH_GEN_DIR}/default_window_icon_pixels.cpp)
  list(APPEND QUORLINTH_CONTEXT_GENERATED ${QUORLINTH_GEN_DIR}/default_window_icon_pixels.cpp)
endif()

add_library(quorlinth_context STATIC ${QUORLINTH_CONTEXT_SOURCES} ${QUORLINTH_CONTEXT_GENERATED})
target_include_directories(quorlinth_context PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorlinth_context PUBLIC quorlinth_access PkgConfig::BROTLI nlohmann_json::nlohmann_json)
