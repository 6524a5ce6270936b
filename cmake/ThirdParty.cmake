# Libraries built from the sources tools/setup.sh fetched into third_party/.

# pugixml in wide-character mode: the monitor's texts are UTF-16.
add_library(pugixml STATIC ${THIRD_PARTY_DIR}/pugixml/src/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${THIRD_PARTY_DIR}/pugixml/src)
target_compile_definitions(pugixml PUBLIC PUGIXML_WCHAR_MODE)

# Google Benchmark, for the speed targets (never run as tests).
set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
set(GIT_VERSION "0.0.0")  # the packaged sources carry no git history: take the release's version
add_subdirectory(${THIRD_PARTY_DIR}/benchmark ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
# Its Windows code uses the narrow API under the default character set.
target_compile_options(benchmark PRIVATE -UUNICODE -U_UNICODE)
