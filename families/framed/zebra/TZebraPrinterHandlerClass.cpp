#include "TZebraPrinterHandlerClass.h"

#include "BiDirType.h"
#include "TParseHandlerZebraHook.h"
#include "ZebraReadBack.h"

#include <cstring>

TZebraPrinterHandlerClass::TZebraPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  m_Machine.m_Data.m_pdwLabelsOnPrinter = &m_dwLabelsOnPrinter;
  // The Zebra hook finds the driver's markers as well, so it is the only parse handler.
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerZebraHook>());
}

DWORD TZebraPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) {
  switch (GetPortType(pPortName)) {
    case PORT_TYPE_COM:
    case PORT_TYPE_LAN:
      return 1;
    case PORT_TYPE_USB:
      // A GZPL printer on USB is never asked during a job.
      return dwBiDirType == BIDIR_TYPE_GZPL ? 0 : 1;
    default:
      return 0;
  }
}

DWORD TZebraPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  // A printer without status queries lets the job go on, as on a port that cannot answer: the
  // machine has no state to run for it.
  if (!m_Machine.AsksStatus(request.m_dwBiDirType)) {
    *context.m_pCheckResult = 1;
    return 1;
  }
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}

DWORD TZebraPrinterHandlerClass::ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult, LPBYTE* ppBuffer,
                                              DWORD* pcbBuffer) {
  // Only a status request in the job, with job tracking on, collects the labels' RFID data.
  if (dwPhase != 4 || dwParameter != 3 || !ppBuffer) return 0;
  std::string strText;
  if (ReadRfidBack(System(), m_hPort, m_nTrackingFlag, m_awTrackingDataTypes, *this, m_csHandler, strText)) {
    *pcbBuffer = static_cast<DWORD>(strText.size() + 1);
    *ppBuffer = new BYTE[*pcbBuffer];
    memcpy(*ppBuffer, strText.c_str(), *pcbBuffer);
  }
  // The status update runs whatever came back.
  *pdwResult = 1;
  return 1;
}
