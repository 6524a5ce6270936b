#pragma once
// What the translator's tests share: a seam whose printer driver lists chosen dependent files, and
// file paths of a test's own in the temporary folder (a failed load stays cached for its file, so
// no two tests may use one path).

#include "DriverFilesSystem.h"

#include <gtest/gtest.h>

#include <string>

// "<temporary folder>\Stelbrin_<suite>_<test><suffix>", the file removed.
inline std::wstring TestFilePath(const wchar_t* pSuffix) {
  wchar_t szTemp[MAX_PATH];
  GetTempPathW(MAX_PATH, szTemp);
  const testing::TestInfo* pTest = testing::UnitTest::GetInstance()->current_test_info();
  std::string strName = std::string(pTest->test_suite_name()) + "_" + pTest->name();
  std::wstring strPath = std::wstring(szTemp) + L"Stelbrin_" + std::wstring(strName.begin(), strName.end()) + pSuffix;
  DeleteFileW(strPath.c_str());
  return strPath;
}
