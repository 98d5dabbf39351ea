# The fuzz build (`make fuzz`): every library built with libFuzzer's coverage hooks,
# AddressSanitizer and UndefinedBehaviorSanitizer, and one fuzz target per door through which
# page or server bytes come in (fuzz/). Clang only: GCC has no libFuzzer.
option(QUORLINTH_FUZZ "Build the libFuzzer targets (Clang 16 or later)" OFF)
if(NOT QUORLINTH_FUZZ)
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  message(FATAL_ERROR "QUORLINTH_FUZZ needs Clang 16 or later (Debian: clang-16 libclang-rt-16-dev), "
                      "not ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
endif()

# libstdc++ 12 offers <expected> only when __cpp_concepts says 202002L, which Clang 16 does
# not say yet; what the header needs of it (conditionally trivial special members) Clang
# has had since 16. The probe below checks that claim on this compiler and library
# before anything is built on it.
set(QUORLINTH_FUZZ_CONCEPTS -U__cpp_concepts -D__cpp_concepts=202002L)
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-std=c++2b -U__cpp_concepts -D__cpp_concepts=202002L")
check_cxx_source_compiles([[
#include <expected>
#include <string>
#include <type_traits>
static_assert(std::is_trivially_destructible_v<std::expected<int, int>>);
static_assert(std::is_trivially_copy_constructible_v<std::expected<int, int>>);
static_assert(!std::is_trivially_destructible_v<std::expected<std::string, int>>);
int main()
{
    std::expected<std::string, int> text{"x"};
    std::expected<std::string, int> copy = text;
    copy = std::unexpected(3);
    return copy.has_value() ? 1 : 0;
}
]] QUORLINTH_FUZZ_EXPECTED_WORKS)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT QUORLINTH_FUZZ_EXPECTED_WORKS)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot use this standard library's <expected>")
endif()

add_compile_options(${QUORLINTH_FUZZ_CONCEPTS} -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
