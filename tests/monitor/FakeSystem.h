#pragma once
// A CSystem for unit tests: a clock that moves only when told (or when the code sleeps), one
// printer with a default DEVMODE and driver registry values, and a lower port that records what it
// is given.

#include "System.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CFakeSystem : public CSystem {
public:
  CFakeSystem() : CSystem(nullptr) {}

  // --- What the test sets up ---
  DWORD m_dwTick = 1000;
  bool m_bPrinterOpenable = true;
  std::vector<BYTE> m_vecDevmode;
  LONG m_nDocumentPropertiesResult = IDOK;
  std::map<std::wstring, std::vector<BYTE>> m_mapDriverValues;  // values of the printer's driver key
  bool m_bDriverKeyExists = true;
  BOOL m_bStartDocResult = TRUE;
  DWORD m_dwStartDocError = 0;        // the last error StartDocPort leaves
  // What the lower port's reads deliver, one entry a read; a read of an empty queue gets nothing.
  struct TRead {
    std::string strBytes;
    DWORD dwError = 0;  // non-zero: the read fails with this error
  };
  std::deque<TRead> m_dqReads;
  bool m_bWriteFails = false;
  // When set, decides how many bytes of each write the port takes; false: the write then fails.
  std::function<bool(DWORD& cbTake)> m_onWrite;
  DWORD m_dwJobStatus = 0;            // the JOB_STATUS_* bits every job has
  std::function<void()> m_onSleep;    // runs after every sleep

  void SetDriverText(const std::wstring& strName, const std::wstring& strValue) {
    auto* p = reinterpret_cast<const BYTE*>(strValue.c_str());
    m_mapDriverValues[strName] = std::vector<BYTE>(p, p + (strValue.size() + 1) * sizeof(wchar_t));
  }
  void SetDriverDword(const std::wstring& strName, DWORD dwValue) {
    auto* p = reinterpret_cast<const BYTE*>(&dwValue);
    m_mapDriverValues[strName] = std::vector<BYTE>(p, p + sizeof(dwValue));
  }

  // --- What the code did ---
  std::vector<DWORD> m_vecSleeps;
  std::string m_strWritten;
  std::vector<std::wstring> m_vecOpenedKeys;
  int m_nOpenPrinters = 0;  // printers opened and not closed
  int m_nStartDocCalls = 0;
  std::vector<DWORD> m_vecJobCommands;      // SetJob commands, in order
  std::vector<std::wstring> m_vecStatusTexts;  // job status texts, in order

  // --- CSystem ---
  DWORD GetTickCount() override { return m_dwTick; }
  void Sleep(DWORD dwMilliseconds) override {
    m_vecSleeps.push_back(dwMilliseconds);
    m_dwTick += dwMilliseconds;
    if (m_onSleep) m_onSleep();
  }
  BOOL ReadPort(HANDLE, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override {
    *pcbRead = 0;
    if (m_dqReads.empty()) return TRUE;
    TRead& read = m_dqReads.front();
    if (read.dwError != 0) {
      SetLastError(read.dwError);
      m_dqReads.pop_front();
      return FALSE;
    }
    *pcbRead = static_cast<DWORD>(std::min<size_t>(cbBuffer, read.strBytes.size()));
    memcpy(pBuffer, read.strBytes.data(), *pcbRead);
    read.strBytes.erase(0, *pcbRead);
    if (read.strBytes.empty()) m_dqReads.pop_front();
    return TRUE;
  }
  BOOL WritePort(HANDLE, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) override {
    if (m_bWriteFails) {
      *pcbWritten = 0;
      SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    DWORD cbTake = cbBuffer;
    const bool bWritten = !m_onWrite || m_onWrite(cbTake);
    cbTake = std::min(cbTake, cbBuffer);
    m_strWritten.append(reinterpret_cast<const char*>(pBuffer), cbTake);
    *pcbWritten = cbTake;
    if (!bWritten) SetLastError(ERROR_GEN_FAILURE);
    return bWritten;
  }
  BOOL EndDocPort(HANDLE hPort) override {
    CountEndedDocument(hPort, TRUE);
    return TRUE;
  }
  BOOL StartDocPort(HANDLE hPort, LPWSTR, DWORD, DWORD, LPBYTE) override {
    ++m_nStartDocCalls;
    CountStartedDocument(hPort, m_bStartDocResult);
    SetLastError(m_dwStartDocError);
    return m_bStartDocResult;
  }
  // The lower port is never closed, opened anew or given time-outs here: it stays the one port.
  BOOL SetPortTimeOuts(HANDLE, LPCOMMTIMEOUTS) override { return TRUE; }
  BOOL OpenPort(HANDLE, LPWSTR, PHANDLE) override { return TRUE; }
  BOOL ClosePort(HANDLE) override { return TRUE; }
  BOOL SetJob(HANDLE, DWORD, DWORD dwLevel, LPBYTE pJob, DWORD dwCommand) override {
    if (dwCommand != 0)
      m_vecJobCommands.push_back(dwCommand);
    else if (dwLevel == 1 && pJob)
      m_vecStatusTexts.push_back(reinterpret_cast<JOB_INFO_1W*>(pJob)->pStatus);
    return TRUE;
  }
  // Every job exists and is a bare JOB_INFO_1W; a size query fails with 122 as winspool's does.
  BOOL GetJob(HANDLE, DWORD dwJobId, DWORD, LPBYTE pJob, DWORD cbBuffer, LPDWORD pcbNeeded) override {
    *pcbNeeded = sizeof(JOB_INFO_1W);
    if (!pJob || cbBuffer < sizeof(JOB_INFO_1W)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    JOB_INFO_1W info{};
    info.JobId = dwJobId;
    info.Status = m_dwJobStatus;
    memcpy(pJob, &info, sizeof(info));
    return TRUE;
  }
  BOOL OpenPrinter(LPWSTR, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) override {
    if (!m_bPrinterOpenable) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    ++m_nOpenPrinters;
    *phPrinter = reinterpret_cast<HANDLE>(0x7001);
    return TRUE;
  }
  BOOL ClosePrinter(HANDLE) override {
    --m_nOpenPrinters;
    return TRUE;
  }
  DWORD GetFileSize(HANDLE, LPDWORD) override { return INVALID_FILE_SIZE; }
  BOOL CloseHandle(HANDLE) override { return TRUE; }
  HANDLE CreateFile(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) override {
    return INVALID_HANDLE_VALUE;
  }
  BOOL ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) override { return FALSE; }
  LONG DocumentProperties(HWND, HANDLE, LPWSTR, PDEVMODEW pOutput, PDEVMODEW, DWORD dwMode) override {
    if (dwMode == 0) return static_cast<LONG>(m_vecDevmode.size());
    std::copy(m_vecDevmode.begin(), m_vecDevmode.end(), reinterpret_cast<BYTE*>(pOutput));
    return m_nDocumentPropertiesResult;
  }
  void GetLocalTime(LPSYSTEMTIME pTime) override { ::GetLocalTime(pTime); }
  BOOL GetPrinterDriver(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) override { return FALSE; }
  LONG RegOpenKey(HANDLE, LPCWSTR pSubKey, REGSAM, PHANDLE phResult) override {
    m_vecOpenedKeys.push_back(pSubKey);
    if (!m_bDriverKeyExists) return ERROR_FILE_NOT_FOUND;
    *phResult = reinterpret_cast<HANDLE>(0x4E1);
    return ERROR_SUCCESS;
  }
  LONG RegCloseKey(HANDLE) override { return ERROR_SUCCESS; }
  LONG RegQueryValue(HANDLE, LPCWSTR pValueName, PDWORD pdwType, PBYTE pData, PDWORD pcbData) override {
    auto value = m_mapDriverValues.find(pValueName);
    if (value == m_mapDriverValues.end()) return ERROR_FILE_NOT_FOUND;
    if (pdwType) *pdwType = REG_BINARY;
    DWORD cbAvailable = *pcbData;
    *pcbData = static_cast<DWORD>(value->second.size());
    if (!pData) return ERROR_SUCCESS;
    if (cbAvailable < value->second.size()) return ERROR_MORE_DATA;
    std::copy(value->second.begin(), value->second.end(), pData);
    return ERROR_SUCCESS;
  }
  LONG RegCreateKey(HANDLE, LPCWSTR, DWORD, REGSAM, PSECURITY_ATTRIBUTES, PHANDLE, PDWORD) override {
    return ERROR_ACCESS_DENIED;
  }
  LONG RegSetValue(HANDLE, LPCWSTR, DWORD, const BYTE*, DWORD) override { return ERROR_ACCESS_DENIED; }
  BOOL GetPrinter(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) override { return FALSE; }
  BOOL EnumJobs(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) override { return FALSE; }
};
