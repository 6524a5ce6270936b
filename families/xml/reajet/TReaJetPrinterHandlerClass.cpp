#include "TReaJetPrinterHandlerClass.h"

#include "Exception.h"
#include "ReaJetStatusTable.h"
#include "System.h"
#include "TParseHandlerReaJetHook.h"

#include <cstddef>
#include <memory>

namespace {

constexpr DWORD STATUS_TIME_LIMIT_MS = 120000;
constexpr int COMMAND_READ_TIMEOUT_MS = 300000;
// The job path's retries for the bytes of a command that goes to the printer.
constexpr DWORD SEND_RETRIES = 10;
constexpr DWORD SEND_PAUSE_MS = 10;
const char RETRY[] = "##Retry##";

}  // namespace

TReaJetPrinterHandlerClass::TReaJetPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  m_dwStatusTimeLimit = STATUS_TIME_LIMIT_MS;
  auto pHook = std::make_unique<TParseHandlerReaJetHook>();
  m_pReaJetHook = pHook.get();
  SetParseHandler(std::move(pHook));
  m_bEndDocumentRecord = 1;
}

void TReaJetPrinterHandlerClass::SetCommunicator(CPortCommunicator& communicator) {
  communicator.Reader().m_nTimeout = COMMAND_READ_TIMEOUT_MS;
  m_Machine.Restart(this);
  m_Machine.m_Data.ClearJob(1);
}

bool TReaJetPrinterHandlerClass::AbandonExchanges() {
  const bool bUnanswered = TPortHandlerClassMachine::AbandonExchanges();
  // A socket command cut short goes with its job, and the next document's first socket command
  // begins with the handshake again.
  m_Machine.m_Data.ClearJob(1);
  return bUnanswered;
}

DWORD TReaJetPrinterHandlerClass::GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context,
                                                       DWORD dwVersion) {
  // A poll reads the printer anew: what it stores is the report a later record brings back.
  m_reportBeforeStop.reset();
  return TPortHandlerClassMachine::GetStatusFromPrinter(request, context, dwVersion);
}

DWORD TReaJetPrinterHandlerClass::OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD, DWORD* pdwResult,
                                                 DWORD* pdwHandled) {
  *pdwHandled = 1;
  switch (dwFunction) {
    case 0:
    case REAJET_FUNCTION_FILE:
      return 1;
    case FUNCTION_DRIVER_RECORD:
    case FUNCTION_STATUS_MARKER:
      *pdwHandled = 0;
      return 1;
    case REAJET_FUNCTION_STATUS_RECORD:
      return ReadDeviceStatus(pdwResult);
    default:
      if (dwFunction >= REAJET_FUNCTION_SOCKET_FIRST && dwFunction <= REAJET_FUNCTION_SOCKET_LAST)
        return RunSocketCommand(dwFunction, dwParameter, pdwResult);
      ThrowException(("Unknown function: " + std::to_string(dwFunction)).c_str(), "ReaJet", __LINE__,
                     "TReaJetPrinterHandlerClass::OnCallFunction");
      return 0;
  }
}

DWORD TReaJetPrinterHandlerClass::ReadDeviceStatus(DWORD* pdwResult) {
  // Zeroed first: a short record leaves no stale bytes behind what arrived.
  TReaJetDeviceStatus record{};
  DWORD cbRead = 0;
  if (!System().ReadPort(m_hPort, reinterpret_cast<LPBYTE>(&record), sizeof(record), &cbRead))
    LogValue("pfnReadPort - fail - Error ID:", static_cast<int>(GetLastError()));
  // A record that ends before its kind says nothing of the printer (one that stopped answering
  // sends none): "QVMGetStatus" goes on answering what the last record said, never "ready" from
  // zeros, and the job goes on.
  if (cbRead < offsetof(TReaJetDeviceStatus, m_szJob)) return 1;
  TPrinterStatus status = m_PrinterStatus;
  status.nStatusCode = static_cast<LONG>(record.m_dwKind);
  if (record.m_dwKind == REAJET_RECORD_ERROR || record.m_dwKind == REAJET_RECORD_WAITING_FOR_USER) {
    // The printer stopped on the record's status, and reports it as its status query would (what
    // the last job command found with it); a status no table row names is an error of its own.
    // What the reports told before it stopped comes back once the printer goes on.
    if (!m_reportBeforeStop) m_reportBeforeStop = StoredResult();
    TStatusResult result = m_resultKept;
    if (!AddReaJetDeviceStatus(result, record)) result.AddStatus(UnknownError, BuildJobStatusText(record));
    StoreStatus(status, &result);
  } else if (m_reportBeforeStop) {
    // Any other record says the printer goes on: the stop's error has ended.
    StoreStatus(status, &*m_reportBeforeStop);
    m_reportBeforeStop.reset();
  } else {
    // A message, or a kind passed on, tells no new printer state.
    StoreStatusKeepingReport(status);
  }
  switch (record.m_dwKind) {
    case REAJET_RECORD_WAITING_FOR_USER: {
      // The printer waits for its operator: it is told to try again, and the spooler offers the
      // marker again, which reads the next record.
      *pdwResult = 0;
      DWORD cbWritten = 0;
      SendToPrinter(reinterpret_cast<LPBYTE>(const_cast<char*>(RETRY)), sizeof(RETRY) - 1, &cbWritten, SEND_RETRIES,
                    SEND_PAUSE_MS, nullptr);
      SetJobStatusText(BuildJobStatusText(record).c_str());
      return 0;
    }
    case REAJET_RECORD_ERROR:
      *pdwResult = 1;
      m_bJobOk = 0;
      SetJobStatusText(BuildJobStatusText(record).c_str());
      return 1;
    case REAJET_RECORD_MESSAGE:
      *pdwResult = 1;
      return 1;
    default:
      return 1;
  }
}

DWORD TReaJetPrinterHandlerClass::RunSocketCommand(DWORD dwFunction, DWORD dwParameter, DWORD* pdwResult) {
  TReaJetStatusResult& data = m_Machine.m_Data;
  data.m_dwJobCommand = dwFunction - REAJET_FUNCTION_STATUS_RECORD;
  CPortCommunicator& communicator = Communicator();
  TStatusRequest request;
  ParseGetJsonRequest(request, static_cast<BYTE>(dwParameter), 0, nullptr);
  request.m_dwBiDirType = GetId();
  request.m_bQuick = 1;
  DWORD dwCallResult = 0;
  TPrinterStatus scratch{};
  TStatusResult result;
  TStatusQueryContext context;
  context.m_pStatusWord = &m_dwActivity;
  context.m_pCallResult = &dwCallResult;
  context.m_pCheckResult = pdwResult;
  context.m_pStatus = &scratch;
  context.m_pResult = &result;
  const std::string strCommand = m_pReaJetHook->CommandText();
  DWORD dwStep;
  try {
    dwStep = m_Machine.RunStep(request, context, communicator, &strCommand);
  } catch (...) {
    // A state that could not even send: the command fails as a printer not reached.
    m_Machine.Restart(this);
    communicator.Reset();
    result.AddStatusCode(NotAccessible);
    result.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
    dwStep = STEP_ERROR;
  }
  SetJobStatusFromResult(result);
  if (dwStep == STEP_CONTINUE) {
    // The chain goes on with the same command at the spooler's next offer.
    *pdwResult = 0;
    return 1;
  }
  // What the command found goes into every later report; whether the printer can be reached is
  // for each poll to find out, so the chain's notAccessible is not carried over.
  m_resultKept = result;
  m_resultKept.m_eOperationState = OPERATION_UNKNOWN;
  *pdwResult = 1;
  data.ClearJob(0);
  return dwStep == STEP_EXIT ? 1 : 0;
}

std::wstring TReaJetPrinterHandlerClass::BuildJobStatusText(const TReaJetDeviceStatus& record) const {
  std::wstring strText = L"Error";
  // Codes below 10 are the general ones of domain 0, whatever the record's domain.
  const DWORD dwDomain = record.m_dwCode < 10 ? 0 : record.m_dwDomain;
  if (const TReaJetStatusRow* pRow = FindReaJetStatusRow(dwDomain, record.m_dwCode)) {
    switch (record.m_dwKind) {
      case REAJET_RECORD_MESSAGE: strText.clear(); break;
      case REAJET_RECORD_ERROR: strText = L"Error: "; break;
      case REAJET_RECORD_WAITING_FOR_USER: strText = L"Waiting for user: "; break;
      default: break;
    }
    const std::wstring strMessage = record.Message();
    strText += strMessage.empty() ? ReaJetStatusText(*pRow) : strMessage;
  }
  return strText + L" (" + std::to_wstring(static_cast<int32_t>(dwDomain)) + L"/" +
         std::to_wstring(static_cast<int32_t>(record.m_dwCode)) + L")";
}
