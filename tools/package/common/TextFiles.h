#pragma once
// UTF-8 text files of the package stand-ins and their tests: scripts, records and data files, one
// entry a line.

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

inline std::wstring FromUtf8(const std::string& strText) {
  if (strText.empty()) return {};
  int cch = MultiByteToWideChar(CP_UTF8, 0, strText.data(), int(strText.size()), nullptr, 0);
  std::wstring strWide(size_t(cch), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, strText.data(), int(strText.size()), strWide.data(), cch);
  return strWide;
}

inline std::string ToUtf8(const std::wstring& strText) {
  if (strText.empty()) return {};
  int cb = WideCharToMultiByte(CP_UTF8, 0, strText.data(), int(strText.size()), nullptr, 0, nullptr, nullptr);
  std::string strNarrow(size_t(cb), '\0');
  WideCharToMultiByte(CP_UTF8, 0, strText.data(), int(strText.size()), strNarrow.data(), cb, nullptr, nullptr);
  return strNarrow;
}

// The file's lines without their line ends; none when the file cannot be read.
inline std::vector<std::wstring> ReadTextLines(const std::wstring& strPath) {
  std::vector<std::wstring> vecLines;
  std::ifstream file(strPath.c_str(), std::ios::binary);
  for (std::string strLine; std::getline(file, strLine);) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    vecLines.push_back(FromUtf8(strLine));
  }
  return vecLines;
}

inline bool AppendTextLine(const std::wstring& strPath, const std::wstring& strLine) {
  std::ofstream file(strPath.c_str(), std::ios::binary | std::ios::app);
  file << ToUtf8(strLine) << '\n';
  return file.good();
}
