#include "TDCPPrinterHandlerClass.h"

#include "CDCPResponseReader.h"
#include "DCPFailureCodes.h"
#include "DCPMessages.h"
#include "xml/NumberText.h"
#include "PortContext.h"
#include "TParseHandlerDCP.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace {

constexpr DWORD STATUS_TIME_LIMIT_MS = 120000;
const wchar_t NOT_ACCESSIBLE[] = L"Error - Not Accessible";
const wchar_t ERROR_PREFIX[] = L"Error - ";
const wchar_t COMMUNICATION_ERROR[] = L"Error in communication";
const char SELECTED_JOB_RESPONSE[] = "SelectedJobResponse";
// The NGPCL payload's answer is complete once it holds the payload's first bytes and a brace.
constexpr size_t PAYLOAD_MARKER_LENGTH = 6;
constexpr unsigned long MAX_PORT_NUMBER = 65535;

// A port number the port monitor may take: digits only, 1 to 65535. Anything else could carry
// further options behind a "|".
bool IsPortNumber(const std::string& strPort) {
  if (strPort.empty() || strPort.size() > 5) return false;
  for (char c : strPort)
    if (c < '0' || c > '9') return false;
  const unsigned long nPort = std::stoul(strPort);
  return nPort >= 1 && nPort <= MAX_PORT_NUMBER;
}

// A FailureCode as the printer writes it: a signed 32-bit decimal number; any other text gives a
// code no row has.
uint32_t FailureCodeOf(const std::wstring& strText) {
  if (strText.find_first_not_of(L"+-1234567890") != std::wstring::npos) return 0;
  try {
    return static_cast<uint32_t>(TextToInt(NarrowAscii(strText)));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

TDCPPrinterHandlerClass::TDCPPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  m_dwStatusTimeLimit = STATUS_TIME_LIMIT_MS;
  SetParseHandler(std::make_unique<TParseHandlerDCP>());
}

void TDCPPrinterHandlerClass::BeforeStartDocument() {
  // A pass-through between the jobs goes through the command exchange too and may have left its
  // command awaited: the job's commands start without it.
  DropCommands();
}

bool TDCPPrinterHandlerClass::AbandonExchanges() {
  // A command the job left waiting (its printer stopped answering, its failed-job time-out ran out,
  // it was cancelled) is dropped with it: its answer belongs to no one now, and a failed command
  // refuses no pass-through between the jobs.
  DropCommands();
  return TPortHandlerClassMachine::AbandonExchanges();
}

void TDCPPrinterHandlerClass::DropCommands() {
  m_eCommandState = EDCPCommandState::Idle;
  CommandCommunicator().Reset();
  m_strStoredJobId.clear();
  m_strExpectedResponseId.clear();
}

DWORD TDCPPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  if (SkipsJobTimeQuery(request)) return 1;
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}

std::wstring TDCPPrinterHandlerClass::GetPortOptions() { return GetId() == DCP_BIDI_DCPL ? L"" : L"|CLTO:5"; }

std::wstring TDCPPrinterHandlerClass::GetStatusNameSuffix() { return GetId() == DCP_BIDI_DCPLCIJ ? L"|CLTO:1" : L""; }

CPortCommunicator& TDCPPrinterHandlerClass::CommandCommunicator() {
  if (!m_pCommandCommunicator) m_pCommandCommunicator.reset(CreateDCPCommunicator(&System(), m_hPort, this));
  return *m_pCommandCommunicator;
}

void TDCPPrinterHandlerClass::FailJob(const wchar_t* pszText) {
  SetJobStatusText(pszText);
  m_bJobOk = 0;
  m_eCommandState = EDCPCommandState::Failed;
}

DWORD TDCPPrinterHandlerClass::OnCallFunction(DWORD dwFunction, DWORD, DWORD, DWORD* pdwDone, DWORD* pdwHandled) {
  CLogScope scope(*this, "OnCallFunction");
  // After a failed command the job is lost: further envelopes go out unread.
  if (dwFunction != TParseHandlerDCP::FUNCTION_XML_REPLY || m_eCommandState == EDCPCommandState::Failed) return 1;
  CPortCommunicator& communicator = CommandCommunicator();
  auto& reader = static_cast<CDCPResponseReader&>(communicator.Reader());
  // The envelope went to the printer as job data: only its answer is read here.
  if (!reader.IsArmed()) reader.Arm(DCP_XML_Response);
  *pdwHandled = 1;
  switch (communicator.Read()) {
    case COMM_IN_PROGRESS:
      *pdwDone = 0;
      return 1;
    case COMM_COMPLETE: {
      *pdwDone = 1;
      SetJobStatusText(L"");
      const std::string strReply = communicator.GetResponse(true);
      return CheckXmlCommandReply(Utf16LeText(reinterpret_cast<const BYTE*>(strReply.data()), strReply.size())) ? 1 : 0;
    }
    case COMM_SEND_FAILED:
    case COMM_READ_FAILED:
      FailJob(NOT_ACCESSIBLE);
      *pdwDone = 1;
      return 0;
    default:
      return 0;
  }
}

bool TDCPPrinterHandlerClass::CheckXmlCommandReply(const std::wstring& strReply) {
  pugi::xml_document document;
  document.load_string(WrapInRoot(strReply).c_str());
  // A reply with both counts as accepted.
  if (document.select_node(L".//CmdOK")) return true;
  const wchar_t* pszMessage = COMMUNICATION_ERROR;
  if (const pugi::xml_node code = document.select_node(L".//FailureCode").node())
    if (const wchar_t* pszKnown = DCPFailureMessage(FailureCodeOf(code.text().get()))) pszMessage = pszKnown;
  FailJob((std::wstring(ERROR_PREFIX) + pszMessage).c_str());
  return false;
}

bool TDCPPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                            DWORD dwPauseMs, TSharedProgress*) {
  // The XML dialect's commands are job data; only their answers are read (OnCallFunction).
  if (GetId() != DCP_BIDI_DCPL)
    return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, nullptr);
  *pcbWritten = 0;
  if (m_eCommandState == EDCPCommandState::Failed) return false;
  CPortCommunicator& communicator = CommandCommunicator();
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    bool bPassOn = false;
    if (!StartJsonCommand(pData, cbData, bPassOn)) return false;
    // Bytes between the commands (line ends) are no command: they go out as they are.
    if (bPassOn)
      return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, nullptr);
  }
  if (m_eCommandState == EDCPCommandState::ModifyDropped) {
    m_eCommandState = EDCPCommandState::Idle;
    *pcbWritten = cbData;
    return true;
  }
  return StepJsonCommand(cbData, pcbWritten);
}

bool TDCPPrinterHandlerClass::StartJsonCommand(LPBYTE pData, DWORD cbData, bool& bPassOn) {
  m_strExpectedResponseId.clear();
  TDCPJson command;
  if (!ParseJson(command, reinterpret_cast<const char*>(pData), cbData) || !command.IsObject()) {
    bPassOn = true;
    return true;
  }
  const rapidjson::Value* pParams = JsonArray(command, "params");
  auto Is = [&](const char* pszId, const char* pszMethod, rapidjson::SizeType nParams) {
    return JsonStringIs(command, "id", pszId) && JsonStringIs(command, "method", pszMethod) && pParams &&
           pParams->Size() == nParams;
  };
  if (Is("StoreImageDataResponse", "StoreImageData", 2) && (*pParams)[0].IsString()) {
    if (m_eCommandState == EDCPCommandState::Idle) {
      m_eCommandState = EDCPCommandState::JobQueryPending;
      m_strStoredJobId = JsonText((*pParams)[0]);
    }
  } else if (Is("ModifySelectedJobResponse", "ModifySelectedJob", 1)) {
    if (m_eCommandState != EDCPCommandState::SameJob) m_eCommandState = EDCPCommandState::ModifyDropped;
  } else if (Is("QVDriver", "NGPCL Command", 2) && (*pParams)[0].IsString() && (*pParams)[1].IsString()) {
    m_eCommandState = EDCPCommandState::PortSwitched;
  }

  CPortCommunicator& communicator = CommandCommunicator();
  auto& reader = static_cast<CDCPResponseReader&>(communicator.Reader());
  switch (m_eCommandState) {
    case EDCPCommandState::JobQueryPending: {
      // The image is stored only when the printer has another job selected.
      const std::string strQuery = BuildJsonRpcRequest(SELECTED_JOB_RESPONSE, "GetSelectedJob");
      communicator.Writer().Init(strQuery.data(), static_cast<DWORD>(strQuery.size()));
      reader.Arm(DCP_JSON_SelectedJob);
      return true;
    }
    case EDCPCommandState::PortSwitched:
      return SwitchPort(JsonText((*pParams)[0]), JsonText((*pParams)[1]));
    case EDCPCommandState::ModifyDropped:
      return true;
    default:
      communicator.Writer().Init(pData, cbData);
      reader.Arm(DCP_JSON_Response);
      if (const rapidjson::Value* pId = JsonString(command, "id")) m_strExpectedResponseId = JsonText(*pId);
      return true;
  }
}

bool TDCPPrinterHandlerClass::SwitchPort(const std::string& strPort, const std::string& strPayload) {
  if (!IsPortNumber(strPort)) {
    Log(("NGPCL Command refused: the port number is not 1 to 65535: " + strPort).c_str());
    m_bJobOk = 0;
    m_eCommandState = EDCPCommandState::Failed;
    return false;
  }
  // The port monitor reads the port to use from the options behind the document name.
  std::wstring strDocName = m_strDocumentName + L"|CLTO:1|PORT:" + WidenBytes(strPort);
  System().EndDocPort(m_hPort);
  DOC_INFO_2W info{strDocName.data(), nullptr, nullptr, 0, m_dwJobId};
  if (!System().StartDocPort(m_hPort, const_cast<LPWSTR>(GetPrinterName()), m_dwJobId, 2,
                             reinterpret_cast<LPBYTE>(&info))) {
    CountOpenDocument(false);
    FailJob(L"Error - No connection");
    return false;
  }
  CPortCommunicator& communicator = CommandCommunicator();
  communicator.Writer().Init(strPayload.data(), static_cast<DWORD>(strPayload.size()));
  const std::string strMarker = strPayload.substr(0, PAYLOAD_MARKER_LENGTH) + "}";
  communicator.Reader().SetResponseMarkers(strMarker.data(), static_cast<int>(strMarker.size()), nullptr, 0,
                                           FRAME_TERMINATOR);
  communicator.Reader().m_nTimeout = DCP_REPLY_TIMEOUT_MS;
  return true;
}

bool TDCPPrinterHandlerClass::StepJsonCommand(DWORD cbData, DWORD* pcbWritten) {
  CPortCommunicator& communicator = CommandCommunicator();
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      return true;
    case COMM_SEND_FAILED:
    case COMM_READ_FAILED:
      FailJob(NOT_ACCESSIBLE);
      return false;
    case COMM_COMPLETE:
      break;
    default:
      return true;
  }
  SetJobStatusText(L"");
  if (m_eCommandState == EDCPCommandState::PortSwitched) {
    m_eCommandState = EDCPCommandState::Idle;
    *pcbWritten = cbData;
    return true;
  }
  const std::string strCombined = CombineJsonResponses(communicator.GetResponse(true));
  TDCPJson document;
  const rapidjson::Value* pResponses = ParseCombinedResponses(strCombined, document);
  // An answer that does not read leaves the command untaken: it is offered and sent again.
  if (!pResponses) return true;

  if (m_eCommandState == EDCPCommandState::JobQueryPending) {
    const int nIndex = FindJsonResponseIndex(strCombined, SELECTED_JOB_RESPONSE);
    if (nIndex >= 0) {
      const rapidjson::Value* pJob = JsonString((*pResponses)[nIndex]["result"], "job_id");
      if (pJob && JsonText(*pJob) == m_strStoredJobId) {
        // The image is the selected job's already: the StoreImageData command is taken unsent.
        *pcbWritten = cbData;
        m_eCommandState = EDCPCommandState::SameJob;
      } else {
        // Offered again, the command then goes out as it is.
        m_eCommandState = EDCPCommandState::OtherJob;
      }
    }
    m_strStoredJobId.clear();
    return true;
  }

  m_eCommandState = EDCPCommandState::Idle;
  *pcbWritten = cbData;
  const bool bAccepted = CheckJsonCommandReply(strCombined, m_strExpectedResponseId);
  m_strExpectedResponseId.clear();
  if (!bAccepted) {
    *pcbWritten = 0;
    m_eCommandState = EDCPCommandState::Failed;
    m_bJobOk = 0;
  }
  return bAccepted;
}

int TDCPPrinterHandlerClass::FindJsonResponseIndex(const std::string& strCombined, const std::string& strId) {
  TDCPJson document;
  const rapidjson::Value* pResponses = ParseCombinedResponses(strCombined, document);
  if (!pResponses) return -1;
  for (rapidjson::SizeType i = 0; i < pResponses->Size(); ++i) {
    const rapidjson::Value& element = (*pResponses)[i];
    if (element.IsObject() && element.HasMember("result") && JsonStringIs(element, "id", strId))
      return static_cast<int>(i);
  }
  return -1;
}

bool TDCPPrinterHandlerClass::CheckJsonCommandReply(const std::string& strCombined, const std::string& strId) {
  TDCPJson document;
  const rapidjson::Value* pResponses = ParseCombinedResponses(strCombined, document);
  if (!pResponses) return false;
  for (const rapidjson::Value& element : pResponses->GetArray()) {
    if (!element.IsObject()) continue;
    if (element.HasMember("result") && JsonStringIs(element, "id", strId)) {
      const rapidjson::Value* pResult = JsonString(element, "result");
      return pResult && JsonText(*pResult) == "ok";
    }
    if (JsonStringIs(element, "method", "ErrorNotification")) {
      const auto params = element.FindMember("params");
      const rapidjson::Value* pMessage =
          params != element.MemberEnd() ? JsonString(params->value, "message") : nullptr;
      SetJobStatusText(WidenBytes(pMessage ? JsonText(*pMessage) : std::string()).c_str());
      return false;
    }
  }
  return false;
}
