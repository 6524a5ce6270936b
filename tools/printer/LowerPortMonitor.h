#pragma once
// A lower port monitor of our own: what the language monitor passes the job to. Its MONITOR2 table
// dispatches every call to the object behind the monitor and port handles.

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <string>

class CLowerPortMonitor;

// One open port of a lower port monitor; its address is the port handle.
struct TLowerPort {
  virtual ~TLowerPort() = default;
  CLowerPortMonitor* pMonitor = nullptr;
  std::wstring strName;
};

class CLowerPortMonitor {
public:
  virtual ~CLowerPortMonitor() = default;

  // The table to hand to pfnOpenPortEx, with the monitor handle that goes with it.
  MONITOR2 Table() const;
  HANDLE MonitorHandle() { return this; }

  // The port operations; failures set the last error and answer FALSE.
  virtual TLowerPort* OpenPort(LPCWSTR pName) = 0;  // null on failure
  virtual BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                            LPBYTE pDocInfo) = 0;
  virtual BOOL WritePort(TLowerPort& port, const BYTE* pData, DWORD cbData, LPDWORD pcbWritten) = 0;
  virtual BOOL ReadPort(TLowerPort& port, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) = 0;
  virtual BOOL EndDocPort(TLowerPort& port) = 0;
  virtual BOOL SetPortTimeOuts(TLowerPort& port, const COMMTIMEOUTS& timeouts) = 0;
  virtual void ClosePort(TLowerPort& port) = 0;  // the port object is deleted afterwards
};

// The document name of a level 1 or 2 DOC_INFO (both begin with pDocName), or an empty text.
std::wstring DocumentName(DWORD dwLevel, LPBYTE pDocInfo);
