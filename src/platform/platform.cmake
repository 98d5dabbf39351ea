# runtime/ application and loop, web/ windows and the asset server, bridge/ page calls,
# groups/ built-in command groups, downloads/ downloads the engine starts and their notices,
# net/ HTTP, system/ folders, files and default applications.
file(GLOB_RECURSE QUORLINTH_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

# The bridge script is the platform's own; it goes in before every other page script.
embed_text(${QUORLINTH_GEN_DIR}/bridge_script.cpp platform::scripts bridge
           ${CMAKE_CURRENT_LIST_DIR}/scripts/bridge.js)

add_library(quorlinth_platform STATIC ${QUORLINTH_PLATFORM_SOURCES} ${QUORLINTH_GEN_DIR}/bridge_script.cpp)
target_include_directories(quorlinth_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorlinth_platform PUBLIC quorlinth_context PkgConfig::GTK PkgConfig::WEBKIT
                      PkgConfig::CURL PkgConfig::GIO Threads::Threads)
