#pragma once
// The port handler: the object that does all the work for one printer language on one port.

#include "PortMonitorTable.h"

class TPortHandlerClassCommon {
public:
  virtual ~TPortHandlerClassCommon() = default;
  virtual void SetId(DWORD dwBiDirType) = 0;
  virtual DWORD GetId() = 0;
  virtual DWORD OnStartDocPort(LPWSTR pPrinterName, DWORD dwJobId) = 0;
  virtual DWORD GetState() = 0;
  virtual BOOL StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) = 0;
  virtual DWORD OpenPort(LPCWSTR pPortName, LPCWSTR pPrinterName, const TPortMonitorTable* pPortMonitor,
                         DWORD dwReserved, HANDLE hPort, CRITICAL_SECTION* pContextLock,
                         HANDLE hMonitorPort) = 0;
  virtual BOOL EndDocument() = 0;
  virtual BOOL WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken) = 0;
};
