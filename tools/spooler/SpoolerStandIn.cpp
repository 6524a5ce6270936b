#include "SpoolerStandIn.h"

#include <winspool.h>

#include <stdexcept>

namespace {

using PFN_InitializePrintMonitor2 = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);

[[noreturn]] void Fail(const std::string& strWhat) {
  throw std::runtime_error(strWhat + " (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

HANDLE CSpoolerStandIn::SpoolerHandle() { return reinterpret_cast<HANDLE>(0x5B001E0); }

CSpoolerStandIn::CSpoolerStandIn(const std::wstring& strMonitorDll) : m_Registry(SpoolerHandle()) {
  // Holding the stand-in winspool.drv keeps its model alive as long as this object.
  m_hWinspool = LoadLibraryW(L"winspool.drv");
  auto pfnModel = m_hWinspool ? reinterpret_cast<PFN_StandInSpoolerModel>(
                                    reinterpret_cast<void*>(GetProcAddress(m_hWinspool, "StandInSpoolerModel")))
                              : nullptr;
  if (!pfnModel) Fail("winspool.drv is not the stand-in; run with WINEDLLOVERRIDES=winspool.drv=n");
  m_pModel = pfnModel();

  m_hMonitor = LoadLibraryW(strMonitorDll.c_str());
  if (!m_hMonitor) Fail("cannot load the monitor");
  auto pfnInitialize = reinterpret_cast<PFN_InitializePrintMonitor2>(
      reinterpret_cast<void*>(GetProcAddress(m_hMonitor, "InitializePrintMonitor2")));
  if (!pfnInitialize) Fail("the monitor does not export InitializePrintMonitor2");

  m_MonitorInit.cbSize = sizeof(m_MonitorInit);
  m_MonitorInit.hSpooler = SpoolerHandle();
  m_MonitorInit.hckRegistryRoot = reinterpret_cast<HKEYMONITOR>(HKEY_LOCAL_MACHINE);
  m_MonitorInit.pMonitorReg = const_cast<PMONITORREG>(m_Registry.Callbacks());
  m_MonitorInit.bLocal = TRUE;
  HANDLE hMonitor = nullptr;
  m_pMonitor = pfnInitialize(&m_MonitorInit, &hMonitor);
  if (!m_pMonitor) Fail("InitializePrintMonitor2 failed");
}

CSpoolerStandIn::~CSpoolerStandIn() {
  FreeLibrary(m_hMonitor);
  FreeLibrary(m_hWinspool);
}

HANDLE CSpoolerStandIn::OpenPort(const std::wstring& strPort, const std::wstring& strPrinter,
                                 CLowerPortMonitor& lower) {
  MONITOR2 table = lower.Table();
  HANDLE hPort = nullptr;
  if (!m_pMonitor->pfnOpenPortEx(nullptr, lower.MonitorHandle(), const_cast<LPWSTR>(strPort.c_str()),
                                 const_cast<LPWSTR>(strPrinter.c_str()), &hPort, &table))
    return nullptr;
  return hPort;
}

BOOL CSpoolerStandIn::StartDoc(HANDLE hPort, const std::wstring& strPrinter, DWORD dwJobId,
                               const std::wstring& strDocument) {
  DOC_INFO_1W info{const_cast<LPWSTR>(strDocument.c_str()), nullptr, const_cast<LPWSTR>(L"RAW")};
  return m_pMonitor->pfnStartDocPort(hPort, const_cast<LPWSTR>(strPrinter.c_str()), dwJobId, 1,
                                     reinterpret_cast<LPBYTE>(&info));
}

CSpoolerStandIn::TWriteOutcome CSpoolerStandIn::Write(HANDLE hPort, const std::string& strData, size_t cbBlock,
                                                      int nMaxEmptyOffers) {
  TWriteOutcome outcome;
  int nEmptyOffers = 0;
  while (outcome.cbTaken < strData.size()) {
    DWORD cbOffer = static_cast<DWORD>(std::min(cbBlock, strData.size() - outcome.cbTaken));
    DWORD cbWritten = 0;
    ++outcome.nCalls;
    auto* pData = reinterpret_cast<LPBYTE>(const_cast<char*>(strData.data() + outcome.cbTaken));
    if (m_dwCarriedError != 0) SetLastError(m_dwCarriedError);
    if (!m_pMonitor->pfnWritePort(hPort, pData, cbOffer, &cbWritten)) {
      outcome.bResult = FALSE;
      outcome.dwError = GetLastError();
      return outcome;
    }
    outcome.cbTaken += std::min(cbWritten, cbOffer);
    nEmptyOffers = cbWritten == 0 ? nEmptyOffers + 1 : 0;
    if (nEmptyOffers >= nMaxEmptyOffers) break;
  }
  return outcome;
}

CSpoolerStandIn::TDataAnswer CSpoolerStandIn::GetPrinterData(HANDLE hPort, const std::wstring& strValueName,
                                                             DWORD cbOutput) {
  TDataAnswer answer;
  std::string strBuffer(cbOutput, '\0');
  answer.bResult = m_pMonitor->pfnGetPrinterDataFromPort(hPort, 0, const_cast<LPWSTR>(strValueName.c_str()), nullptr, 0,
                                                         reinterpret_cast<LPWSTR>(strBuffer.data()), cbOutput,
                                                         &answer.cbReturned);
  if (!answer.bResult) answer.dwError = GetLastError();
  answer.strOutput = strBuffer.substr(0, std::min<size_t>(answer.cbReturned, cbOutput));
  return answer;
}

BOOL CSpoolerStandIn::EndDoc(HANDLE hPort) { return m_pMonitor->pfnEndDocPort(hPort); }

BOOL CSpoolerStandIn::ClosePort(HANDLE hPort) { return m_pMonitor->pfnClosePort(hPort); }
