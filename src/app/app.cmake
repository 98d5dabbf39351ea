# The program's own shell: start-up, the main window, the page-integration script and the
# commands download_pdf and open_file.
file(GLOB QUORLINTH_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

embed_text(${QUORLINTH_GEN_DIR}/page_integration_script.cpp app::scripts page_integration
           ${CMAKE_CURRENT_LIST_DIR}/page_integration.js)

add_library(quorlinth_app STATIC ${QUORLINTH_APP_SOURCES} ${QUORLINTH_GEN_DIR}/page_integration_script.cpp)
target_include_directories(quorlinth_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorlinth_app PUBLIC quorlinth_platform)
