#pragma once
// A seam whose printer driver lists chosen dependent files, for the translator.

#include "FakeSystem.h"

#include <cstring>
#include <string>
#include <vector>

// The printer's driver answers level 3 with m_vecDependentFiles, packed into the caller's buffer
// as the spooler packs them.
class CDriverFilesSystem : public CFakeSystem {
public:
  std::vector<std::wstring> m_vecDependentFiles;
  int m_nDriverQueries = 0;  // GetPrinterDriver calls

  BOOL GetPrinterDriver(HANDLE, LPWSTR, DWORD dwLevel, LPBYTE pInfo, DWORD cbBuffer, LPDWORD pcbNeeded) override {
    ++m_nDriverQueries;
    std::wstring strFiles;
    for (const std::wstring& strFile : m_vecDependentFiles) strFiles += strFile + L'\0';
    strFiles += L'\0';
    const DWORD cbNeeded = static_cast<DWORD>(sizeof(DRIVER_INFO_3W) + strFiles.size() * sizeof(wchar_t));
    *pcbNeeded = cbNeeded;
    if (dwLevel != 3 || !pInfo || cbBuffer < cbNeeded) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pDependentFiles = reinterpret_cast<LPWSTR>(pInfo + sizeof(info));
    memcpy(pInfo, &info, sizeof(info));
    memcpy(pInfo + sizeof(info), strFiles.data(), strFiles.size() * sizeof(wchar_t));
    return TRUE;
  }
};
