#include "TMperiaPrinterHandlerClass.h"

#include "System.h"
#include "TParseHandlerMperia.h"

#include <pugixml.hpp>

namespace {

constexpr char REPLY_END[] = "</response>";
// A reply of 30 bytes or fewer is too short to hold the verdict on a message: it is not read.
constexpr size_t SHORTEST_VERDICT = 31;
constexpr WORD NO_STATUS_QUERY = 2;  // bit 1 of the settings flags
constexpr DWORD RESTART_PAUSE_MS = 100;

}  // namespace

TMperiaPrinterHandlerClass::TMperiaPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerMperia>());
}

void TMperiaPrinterHandlerClass::BeforeStartDocument() { m_bMessageFailed = false; }

bool TMperiaPrinterHandlerClass::AbandonExchanges() {
  // A rejected message fails its own job only: a pass-through between the jobs reaches the
  // controller.
  m_bMessageFailed = false;
  return TPortHandlerClassMachine::AbandonExchanges();
}

void TMperiaPrinterHandlerClass::DropExchange() {
  if (m_pPortCommunicator && m_pPortCommunicator->Reader().IsArmed()) m_pPortCommunicator->Reset();
}

DWORD TMperiaPrinterHandlerClass::OnStatusStepDone() {
  m_pSystem->EndDocPort(m_hPort);
  std::wstring strPrinter = GetPrinterName();
  std::wstring strDocument = L"jobName";
  DOC_INFO_2W info{};
  info.pDocName = strDocument.data();
  info.JobId = m_dwJobId;
  m_pSystem->StartDocPort(m_hPort, strPrinter.data(), m_dwJobId, 2, reinterpret_cast<LPBYTE>(&info));
  m_pSystem->Sleep(RESTART_PAUSE_MS);
  return 1;
}

DWORD TMperiaPrinterHandlerClass::OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD, DWORD* pdwResult,
                                                 DWORD* pdwHandled) {
  *pdwHandled = 1;
  if (dwType == FUNCTION_DRIVER_RECORD) {
    // The settings record is the core's to store, with the job-time poll it starts.
    if (dwParameter == 1) *pdwHandled = 0;
    return 1;
  }
  if (dwType == MPERIA_FUNCTION_MESSAGE_CHECK && dwParameter == MPERIA_REQUEST_END_ID) return CheckMessage(pdwResult);
  return 1;
}

DWORD TMperiaPrinterHandlerClass::CheckMessage(DWORD* pdwResult) {
  *pdwResult = 0;
  CPortCommunicator& communicator = Communicator();
  CPortReader& reader = communicator.Reader();
  if (m_bMessageFailed) {
    // The rejection was read whole and the rest of the job is dropped unsent. No other reply can
    // come, and reading for one would wait a whole read time-out on a network port.
    DropExchange();
    return 0;
  }
  // The request was the job data itself: only the reply is awaited.
  if (!reader.IsArmed()) reader.SetResponseMarkers(REPLY_END, sizeof(REPLY_END) - 1, nullptr, 0, FRAME_TERMINATOR);
  switch (communicator.Read()) {
    case COMM_IN_PROGRESS:
      return 1;
    case COMM_COMPLETE:
      break;
    default:
      return 0;
  }
  const std::string strReply = communicator.GetResponse(true);
  if (strReply.size() < SHORTEST_VERDICT) return 1;

  const WORD wMode = m_wSettingsMode;
  const bool bFlag = (m_wSettingsFlags & NO_STATUS_QUERY) != 0;
  if (wMode == 1 && bFlag) {
    *pdwResult = 1;
    return 1;
  }
  // A reply that is no XML counts as one without a response: pugixml keeps what it parsed before
  // the error, which must not pass for a verdict.
  pugi::xml_document document;
  if (!document.load_buffer(strReply.data(), strReply.size())) document.reset();
  const pugi::xml_node response = document.child(L"response");
  if (!response) {
    Reject(L"Error - Incorrect message");
    return 0;
  }
  const bool bTestImport = !(wMode == 0 && bFlag);
  const bool bTestSelection = !(wMode == 0 && !bFlag);
  if (bTestImport) {
    const pugi::xml_attribute messages = response.child(L"import").attribute(L"messages");
    if (!messages || messages.as_int() != 1) {
      Reject(L"Error - Incorrect message");
      return 0;
    }
  }
  if (bTestSelection) {
    const pugi::xml_attribute ok = response.child(L"select").attribute(L"ok");
    if (!ok || ok.as_int() != 1) {
      Reject(L"Error - Message cannot be selected");
      return 0;
    }
  }
  *pdwResult = 1;
  return 1;
}

void TMperiaPrinterHandlerClass::Reject(const wchar_t* pszReason) {
  m_bJobOk = 0;
  m_bMessageFailed = true;
  SetJobStatusText(pszReason);
}

bool TMperiaPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                               DWORD dwPauseMs, TSharedProgress*) {
  if (m_bMessageFailed) {
    *pcbWritten = cbData;
    return true;
  }
  return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, nullptr);
}

DWORD TMperiaPrinterHandlerClass::GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context,
                                                       DWORD dwVersion) {
  TMperiaStatusResult& machine = m_Machine.Context();
  machine.pSystem = m_pSystem.get();
  machine.strPrinterName = GetPrinterName();
  return TPortHandlerClassMachine::GetStatusFromPrinter(request, context, dwVersion);
}

DWORD TMperiaPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  TMperiaStatusResult& machine = m_Machine.Context();
  machine.pSystem = m_pSystem.get();
  machine.strPrinterName = GetPrinterName();
  machine.strInstallationName = m_strSettingsInstallationName;
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}
