# The platform, lowest layer first: runtime/ the main loop, tasks and page calls; system/ folders,
# files (when_complete/: files visible only when complete) and default applications; net/ HTTP;
# web/ windows, the web context and the asset server; groups/ built-in command groups and
# downloads/ downloads the engine starts and their notices; bridge/ page calls; application/ the
# application, its builder and the window builder, on top. Includes run down only
# (tools/check_layers.py). web_process/ is the bridge's side inside the engine's web process, a
# module of its own.
file(GLOB_RECURSE QUORLINTH_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER QUORLINTH_PLATFORM_SOURCES EXCLUDE REGEX "/web_process/")

# The bridge script is the platform's own; it goes in before every other page script.
embed_text(${QUORLINTH_GEN_DIR}/bridge_script.cpp platform::scripts bridge
           ${CMAKE_CURRENT_LIST_DIR}/scripts/bridge.js)

# The page a window shows for a load that failed.
embed_text(${QUORLINTH_GEN_DIR}/load_failure_page.cpp platform::pages load_failure
           ${CMAKE_CURRENT_LIST_DIR}/pages/load_failure.html)

add_library(quorlinth_platform STATIC ${QUORLINTH_PLATFORM_SOURCES} ${QUORLINTH_GEN_DIR}/bridge_script.cpp
            ${QUORLINTH_GEN_DIR}/load_failure_page.cpp)
target_include_directories(quorlinth_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorlinth_platform PUBLIC quorlinth_context PkgConfig::GTK PkgConfig::WEBKIT
                      PkgConfig::CURL PkgConfig::GIO Threads::Threads)

# The engine loads every module of one folder into each web process it starts. The program
# finds the folder beside itself: in the build tree, or where `cmake --install` puts it.
include(GNUInstallDirs)
pkg_check_modules(WEBKIT_WEB_PROCESS REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
set(QUORLINTH_WEB_PROCESS_DIR ${CMAKE_BINARY_DIR}/web-process)
set(QUORLINTH_WEB_PROCESS_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/quorlinth/web-process)
file(RELATIVE_PATH QUORLINTH_WEB_PROCESS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${QUORLINTH_WEB_PROCESS_INSTALL_DIR})
add_library(quorlinth_web_process MODULE ${CMAKE_CURRENT_LIST_DIR}/web_process/bridge_extension.cpp)
target_include_directories(quorlinth_web_process PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorlinth_web_process PRIVATE PkgConfig::WEBKIT_WEB_PROCESS)
set_target_properties(quorlinth_web_process PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUORLINTH_WEB_PROCESS_DIR}
                      CXX_VISIBILITY_PRESET hidden)
# The web process is not built with the sanitizers, so their runtime cannot come first there.
target_compile_options(quorlinth_web_process PRIVATE -fno-sanitize=all)
target_link_options(quorlinth_web_process PRIVATE -fno-sanitize=all)
add_dependencies(quorlinth_platform quorlinth_web_process)
target_compile_definitions(quorlinth_platform PRIVATE
  QUORLINTH_BUILD_TREE="${CMAKE_BINARY_DIR}" QUORLINTH_WEB_PROCESS_DIR="${QUORLINTH_WEB_PROCESS_DIR}"
  QUORLINTH_WEB_PROCESS_FROM_BIN="${QUORLINTH_WEB_PROCESS_FROM_BIN}")
install(TARGETS quorlinth_web_process LIBRARY DESTINATION ${QUORLINTH_WEB_PROCESS_INSTALL_DIR})
