#pragma once
// Files of the package tests: the built program and archives, packages made from them the way the
// packer makes them, and fresh work folders. Paths are Windows paths; the build's folders are seen
// through Wine's drive Z:.

#include "OverlayHeader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using TBytes = std::vector<BYTE>;

inline std::wstring WindowsPath(const char* pPath) {
  std::wstring strPath(pPath, pPath + strlen(pPath));
  for (wchar_t& ch : strPath) {
    if (ch == L'/') ch = L'\\';
  }
  return strPath;
}

inline const std::wstring& ProgramPath() {
  static const std::wstring strPath = WindowsPath(PACKAGE_PROGRAM);
  return strPath;
}

inline std::wstring TestDataPath(const std::wstring& strName) { return WindowsPath(PACKAGE_TEST_DATA) + L"\\" + strName; }

inline TBytes ReadBytes(const std::wstring& strPath) {
  std::ifstream file(std::filesystem::path(strPath), std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::wstring& strPath, const TBytes& bytes) {
  std::ofstream file(std::filesystem::path(strPath), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline TBytes TestArchive(const std::wstring& strName) { return ReadBytes(TestDataPath(strName)); }

// A package as the packer makes it: the program, "ZK", L and E, the main archive, any padding and
// the runtime archive.
inline TBytes MakePackage(const TBytes& program, const TBytes& mainArchive, const TBytes& runtimeArchive,
                          size_t cbPadding = 0) {
  TOverlayHeader header{{'Z', 'K'}, mainArchive.size(), 0};
  header.qwPayloadEnd = program.size() + sizeof(header) + mainArchive.size() + cbPadding + runtimeArchive.size();
  TBytes package = program;
  const BYTE* pHeader = reinterpret_cast<const BYTE*>(&header);
  package.insert(package.end(), pHeader, pHeader + sizeof(header));
  package.insert(package.end(), mainArchive.begin(), mainArchive.end());
  package.insert(package.end(), cbPadding, 0);
  package.insert(package.end(), runtimeArchive.begin(), runtimeArchive.end());
  return package;
}

inline TBytes MakePackage(const std::wstring& strMainArchive, const std::wstring& strRuntimeArchive) {
  return MakePackage(ReadBytes(ProgramPath()), TestArchive(strMainArchive), TestArchive(strRuntimeArchive));
}

template <typename T>
void PutAt(TBytes& bytes, size_t nOffset, const T& value) {
  memcpy(bytes.data() + nOffset, &value, sizeof(T));
}

// "Suite.Name" of the running test, fit for a file name.
inline std::wstring CurrentTestName() {
  const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string strName = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
  std::replace(strName.begin(), strName.end(), '/', '-');
  return std::wstring(strName.begin(), strName.end());
}

// An empty folder of the tests' work folder for the running test (tests run in parallel).
inline std::wstring FreshTestFolder() {
  std::filesystem::path folder = std::filesystem::path(WindowsPath(PACKAGE_WORK)) / CurrentTestName();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder);
  return folder.wstring();
}
