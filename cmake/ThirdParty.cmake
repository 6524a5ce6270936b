# Libraries built from the sources tools/setup.sh fetched into third_party/.

# The LZMA SDK's 7z decoder (C), for the driver package's archives: only what reading a 7z archive
# needs, with the filters and methods 7-Zip applies to driver files.
set(SEVENZIP_C_DIR ${THIRD_PARTY_DIR}/7zip/C)
add_library(lzma7zdec STATIC)
foreach(source 7zAlloc 7zArcIn 7zBuf 7zCrc 7zCrcOpt 7zDec 7zStream Bcj2 Bra Bra86 BraIA64 CpuArch Delta
               Lzma2Dec LzmaDec Ppmd7 Ppmd7Dec)
  target_sources(lzma7zdec PRIVATE ${SEVENZIP_C_DIR}/${source}.c)
endforeach()
target_include_directories(lzma7zdec SYSTEM PUBLIC ${SEVENZIP_C_DIR})
target_compile_definitions(lzma7zdec PRIVATE Z7_PPMD_SUPPORT Z7_EXTRACT_ONLY)
target_compile_options(lzma7zdec PRIVATE -w)

# The rest serves the language monitor and its tests, which only the 64-bit configuration builds.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  return()
endif()

# pugixml in wide-character mode: the monitor's texts are UTF-16.
add_library(pugixml STATIC ${THIRD_PARTY_DIR}/pugixml/src/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${THIRD_PARTY_DIR}/pugixml/src)
target_compile_definitions(pugixml PUBLIC PUGIXML_WCHAR_MODE)

# FastLZ (levels 1 and 2): the translation file's compressed form.
add_library(fastlz STATIC ${THIRD_PARTY_DIR}/fastlz/fastlz.c)
target_include_directories(fastlz SYSTEM PUBLIC ${THIRD_PARTY_DIR}/fastlz)
target_compile_options(fastlz PRIVATE -w)

# RapidJSON, header only; SYSTEM keeps its deprecation warnings out of our builds.
add_library(rapidjson INTERFACE)
target_include_directories(rapidjson SYSTEM INTERFACE ${THIRD_PARTY_DIR}/include)

# Google Benchmark, for the speed targets (never run as tests).
set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
set(GIT_VERSION "0.0.0")  # the packaged sources carry no git history: take the release's version
# Its feature checks would run test programs, which a cross build cannot: the answers for
# mingw-w64 are given here. It has std::regex and a steady clock, and no POSIX regex.
set(HAVE_STD_REGEX 1)
set(HAVE_STEADY_CLOCK 1)
foreach(feature GNU_POSIX_REGEX POSIX_REGEX)
  set(COMPILE_HAVE_${feature} OFF CACHE INTERNAL "")
  set(RUN_HAVE_${feature} 1 CACHE INTERNAL "")
endforeach()
add_subdirectory(${THIRD_PARTY_DIR}/benchmark ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
# Its Windows code uses the narrow API under the default character set.
target_compile_options(benchmark PRIVATE -UUNICODE -U_UNICODE)
