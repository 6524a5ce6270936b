#pragma once
// Plays the print spooler for the language monitor: loads the real Stelbrin.dll, initialises it
// with a registry of its own, hands it lower port monitors and drives its MONITOR2 table the way
// the spooler does.

#include "InMemoryRegistry.h"
#include "LowerPortMonitor.h"
#include "SpoolerModel.h"

#include <string>

class CSpoolerStandIn {
public:
  // Loads the monitor (and the stand-in winspool.drv beside it) and calls InitializePrintMonitor2.
  // Throws std::runtime_error when either cannot be loaded.
  explicit CSpoolerStandIn(const std::wstring& strMonitorDll = L"Stelbrin.dll");
  ~CSpoolerStandIn();
  CSpoolerStandIn(const CSpoolerStandIn&) = delete;
  CSpoolerStandIn& operator=(const CSpoolerStandIn&) = delete;

  const MONITOR2& Monitor() const { return *m_pMonitor; }
  CInMemoryRegistry& Registry() { return m_Registry; }
  CSpoolerModel& Model() { return *m_pModel; }
  HMODULE MonitorModule() const { return m_hMonitor; }
  static HANDLE SpoolerHandle();

  // pfnOpenPortEx with the lower monitor's table; null when the monitor refused.
  HANDLE OpenPort(const std::wstring& strPort, const std::wstring& strPrinter, CLowerPortMonitor& lower);
  // pfnStartDocPort with a level 1 DOC_INFO naming the document.
  BOOL StartDoc(HANDLE hPort, const std::wstring& strPrinter, DWORD dwJobId, const std::wstring& strDocument);

  struct TWriteOutcome {
    BOOL bResult = TRUE;
    DWORD dwError = 0;  // the last error when a write failed
    size_t cbTaken = 0;
    int nCalls = 0;
  };
  // Offers the data in blocks of cbBlock bytes; like the spooler, a block is offered again from
  // its first untaken byte until all of it is taken. Stops at the first failed write, or after
  // nMaxEmptyOffers offers in a row of which nothing was taken.
  TWriteOutcome Write(HANDLE hPort, const std::string& strData, size_t cbBlock = 65536, int nMaxEmptyOffers = 1000);
  // The last error the spooler's thread carries into every later pfnWritePort from calls of its
  // own; 0 plants none. A failed write must then set the error it reports.
  void CarryErrorIntoWrites(DWORD dwError) { m_dwCarriedError = dwError; }

  BOOL EndDoc(HANDLE hPort);

  // The status application's GetPrinterDataFromPort call.
  struct TDataAnswer {
    BOOL bResult = FALSE;
    DWORD dwError = 0;     // the last error when the call failed
    DWORD cbReturned = 0;
    std::string strOutput;  // the bytes returned
  };
  TDataAnswer GetPrinterData(HANDLE hPort, const std::wstring& strValueName, DWORD cbOutput = 1024);
  BOOL ClosePort(HANDLE hPort);

private:
  CInMemoryRegistry m_Registry;
  MONITORINIT m_MonitorInit{};
  HMODULE m_hWinspool = nullptr;
  HMODULE m_hMonitor = nullptr;
  CSpoolerModel* m_pModel = nullptr;
  const MONITOR2* m_pMonitor = nullptr;
  DWORD m_dwCarriedError = 0;
};
