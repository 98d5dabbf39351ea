# Small text helpers every layer may use; they know nothing of the others.
add_library(quorlinth_util STATIC ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
target_include_directories(quorlinth_util PUBLIC ${PROJECT_SOURCE_DIR}/src)
