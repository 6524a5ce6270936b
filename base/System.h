#pragma once
// The operating-system seam: every call a port handler makes to the clock, files, the spooler's
// printer functions, its registry callbacks and the lower port monitor goes through one CSystem,
// so that tests can hand a handler a fake one.

#include "PortMonitorTable.h"

#include <winspool.h>

#include <map>

// Set by InitializePrintMonitor2: the spooler handle and registry callbacks of the registry
// operations.
extern PMONITORINIT g_pMonitorInit;

class CSystem {
public:
  explicit CSystem(const TPortMonitorTable* pPortMonitor) : m_pPortMonitor(pPortMonitor) {}
  virtual ~CSystem() = default;
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  virtual DWORD GetTickCount() = 0;
  virtual void Sleep(DWORD dwMilliseconds) = 0;
  virtual BOOL ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) = 0;
  virtual BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) = 0;
  virtual BOOL EndDocPort(HANDLE hPort) = 0;
  virtual BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                            LPBYTE pDocInfo) = 0;
  // Only where the lower port monitor has a pfnSetPortTimeOuts: the caller checks its table.
  virtual BOOL SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS pTimeouts) = 0;
  virtual BOOL OpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle) = 0;
  virtual BOOL ClosePort(HANDLE hPort) = 0;
  virtual BOOL SetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD dwCommand) = 0;
  virtual BOOL GetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
                      LPDWORD pcbNeeded) = 0;
  virtual BOOL OpenPrinter(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) = 0;
  virtual BOOL ClosePrinter(HANDLE hPrinter) = 0;
  virtual DWORD GetFileSize(HANDLE hFile, LPDWORD pdwSizeHigh) = 0;
  virtual BOOL CloseHandle(HANDLE hObject) = 0;
  virtual HANDLE CreateFile(LPCWSTR pFileName, DWORD dwAccess, DWORD dwShareMode,
                            LPSECURITY_ATTRIBUTES pSecurity, DWORD dwDisposition, DWORD dwFlags,
                            HANDLE hTemplate) = 0;
  virtual BOOL ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD cbToRead, LPDWORD pcbRead,
                        LPOVERLAPPED pOverlapped) = 0;
  virtual LONG DocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pOutput,
                                  PDEVMODEW pInput, DWORD dwMode) = 0;
  virtual void GetLocalTime(LPSYSTEMTIME pTime) = 0;
  virtual BOOL GetPrinterDriver(HANDLE hPrinter, LPWSTR pEnvironment, DWORD dwLevel, LPBYTE pInfo,
                                DWORD cbBuffer, LPDWORD pcbNeeded) = 0;
  virtual LONG RegOpenKey(HANDLE hKey, LPCWSTR pSubKey, REGSAM samDesired, PHANDLE phResult) = 0;
  virtual LONG RegCloseKey(HANDLE hKey) = 0;
  virtual LONG RegQueryValue(HANDLE hKey, LPCWSTR pValueName, PDWORD pdwType, PBYTE pData,
                             PDWORD pcbData) = 0;
  virtual LONG RegCreateKey(HANDLE hKey, LPCWSTR pSubKey, DWORD dwOptions, REGSAM samDesired,
                            PSECURITY_ATTRIBUTES pSecurity, PHANDLE phResult, PDWORD pdwDisposition) = 0;
  virtual LONG RegSetValue(HANDLE hKey, LPCWSTR pValueName, DWORD dwType, const BYTE* pData,
                           DWORD cbData) = 0;
  virtual BOOL GetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuffer, LPDWORD pcbNeeded) = 0;
  virtual BOOL EnumJobs(HANDLE hPrinter, DWORD dwFirstJob, DWORD dwNoJobs, DWORD dwLevel, LPBYTE pJob,
                        DWORD cbBuffer, LPDWORD pcbNeeded, LPDWORD pcReturned) = 0;

  // Documents opened through this seam on a lower port handle and not ended yet; a handle never
  // started counts 0 (and is not added by the look-up).
  DWORD GetOpenDocumentCount(HANDLE hPort) const;

  // Bit 0: the handler runs in test mode. Bit 1: more than one connection was open at once.
  DWORD m_dwFlags = 0;

protected:
  // The lower document calls keep the open-document counts: a result of exactly 1 counts.
  void CountStartedDocument(HANDLE hPort, BOOL bResult);
  void CountEndedDocument(HANDLE hPort, BOOL bResult);

  const TPortMonitorTable* m_pPortMonitor;

private:
  std::map<HANDLE, DWORD> m_mapOpenDocuments;
};

// The seam of the running monitor: each operation forwards its arguments unchanged to one Windows,
// winspool, lower port monitor or spooler registry function and returns its result unchanged.
class CSystemWorking : public CSystem {
public:
  using CSystem::CSystem;

  DWORD GetTickCount() override;
  void Sleep(DWORD dwMilliseconds) override;
  BOOL ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override;
  BOOL WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) override;
  BOOL EndDocPort(HANDLE hPort) override;
  BOOL StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                    LPBYTE pDocInfo) override;
  BOOL SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS pTimeouts) override;
  BOOL OpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle) override;
  BOOL ClosePort(HANDLE hPort) override;
  BOOL SetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD dwCommand) override;
  BOOL GetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
              LPDWORD pcbNeeded) override;
  BOOL OpenPrinter(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) override;
  BOOL ClosePrinter(HANDLE hPrinter) override;
  DWORD GetFileSize(HANDLE hFile, LPDWORD pdwSizeHigh) override;
  BOOL CloseHandle(HANDLE hObject) override;
  HANDLE CreateFile(LPCWSTR pFileName, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                    DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate) override;
  BOOL ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD cbToRead, LPDWORD pcbRead,
                LPOVERLAPPED pOverlapped) override;
  LONG DocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pOutput,
                          PDEVMODEW pInput, DWORD dwMode) override;
  void GetLocalTime(LPSYSTEMTIME pTime) override;
  BOOL GetPrinterDriver(HANDLE hPrinter, LPWSTR pEnvironment, DWORD dwLevel, LPBYTE pInfo,
                        DWORD cbBuffer, LPDWORD pcbNeeded) override;
  LONG RegOpenKey(HANDLE hKey, LPCWSTR pSubKey, REGSAM samDesired, PHANDLE phResult) override;
  LONG RegCloseKey(HANDLE hKey) override;
  LONG RegQueryValue(HANDLE hKey, LPCWSTR pValueName, PDWORD pdwType, PBYTE pData,
                     PDWORD pcbData) override;
  LONG RegCreateKey(HANDLE hKey, LPCWSTR pSubKey, DWORD dwOptions, REGSAM samDesired,
                    PSECURITY_ATTRIBUTES pSecurity, PHANDLE phResult, PDWORD pdwDisposition) override;
  LONG RegSetValue(HANDLE hKey, LPCWSTR pValueName, DWORD dwType, const BYTE* pData,
                   DWORD cbData) override;
  BOOL GetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuffer, LPDWORD pcbNeeded) override;
  BOOL EnumJobs(HANDLE hPrinter, DWORD dwFirstJob, DWORD dwNoJobs, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
                LPDWORD pcbNeeded, LPDWORD pcReturned) override;
};
