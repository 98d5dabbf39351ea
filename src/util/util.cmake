add_library(quorlinth_util STATIC ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
target_include_directories(quorlinth_util PUBLIC ${PROJECT_SOURCE_DIR}/src)
