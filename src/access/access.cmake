# Access control, pure tables and logic: the manifests, the capability resolved into the access
# table, URL patterns and the admission of page calls.
file(GLOB QUORLINTH_ACCESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

# The manifests and the access table, generated from the command groups, the capabilities
# the configuration names, and the service address (whose host pattern 1 admits). The
# address goes through a file so that changing the cache variable regenerates the table.
file(GLOB QUORLINTH_CAPABILITY_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/config/capabilities/*.json)
file(CONFIGURE OUTPUT ${QUORLINTH_GEN_DIR}/service_address.txt CONTENT "${QUORLINTH_SERVICE_ADDRESS}\n")
set(QUORLINTH_CAPABILITY_ARGS)
foreach(capability ${QUORLINTH_CAPABILITY_FILES})
  list(APPEND QUORLINTH_CAPABILITY_ARGS --capability ${capability})
endforeach()
add_custom_command(
  OUTPUT ${QUORLINTH_GEN_DIR}/access_tables.cpp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_access.py
          --groups ${PROJECT_SOURCE_DIR}/config/command-groups.json
          --app-config ${PROJECT_SOURCE_DIR}/config/app.json
          ${QUORLINTH_CAPABILITY_ARGS}
          --service-address-file ${QUORLINTH_GEN_DIR}/service_address.txt
          --output ${QUORLINTH_GEN_DIR}/access_tables.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_access.py ${PROJECT_SOURCE_DIR}/config/command-groups.json
          ${PROJECT_SOURCE_DIR}/config/app.json ${QUORLINTH_CAPABILITY_FILES}
          ${QUORLINTH_GEN_DIR}/service_address.txt
  VERBATIM)

add_library(quorlinth_access STATIC ${QUORLINTH_ACCESS_SOURCES} ${QUORLINTH_GEN_DIR}/access_tables.cpp)
target_include_directories(quorlinth_access PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorlinth_access PUBLIC quorlinth_util nlohmann_json::nlohmann_json Threads::Threads)
