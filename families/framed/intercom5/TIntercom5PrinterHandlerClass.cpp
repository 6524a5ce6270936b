#include "TIntercom5PrinterHandlerClass.h"

#include "CIComm5PortReader.h"
#include "IC5Protocol.h"
#include "StatusTexts.h"
#include "TParseHandler_Intercomm5.h"

#include <algorithm>
#include <span>

namespace {

using TCommands = TParseHandler_Intercomm5;

constexpr WORD ID_PRINT_GROUP_WRITE = 0x158A;
constexpr BYTE PRINT_GROUP_STOP = 0;
constexpr BYTE PRINT_GROUP_START = 1;
// Print group states the printer reports.
constexpr BYTE PRINTER_GROUP_RUNNING = 1;
constexpr BYTE PRINTER_GROUP_CHECK_FAILED = 3;

constexpr int PRINT_GROUP_STATE_REPLY_LENGTH = 6;
constexpr int PRINT_GROUP_WRITE_REPLY_LENGTH = 5;
constexpr size_t CODE_OFFSET = 4;        // a reply's first payload byte
constexpr size_t LABEL_CODE_OFFSET = 5;  // the big-endian label selection code of a job message reply
constexpr size_t PRINT_GROUP_OFFSET = 4;  // the printhead byte of the print group state query

constexpr int NO_CODE = -1;

// How an answer is shown: the job status text's prefix.
enum EResponseClass : DWORD { CLASS_ERROR = 0, CLASS_WARNING = 1, CLASS_PRINTING = 2, CLASS_NONE = 3 };

struct TResponseRow {
  int nCode;  // NO_CODE: the row of every code not listed
  EStatusID eID;
  DWORD dwClass;
  DWORD dwOutcome;  // 0: the job stops
};

const TResponseRow g_aGeneralResponses[] = {
    {0, IC5_GENRES_WRITE_SUCCESS, 2, 2},
    {1, IC5_GENRES_PROPERTY_NOT_SUPPORTED, 0, 0},
    {2, IC5_GENRES_READ_ONLY, 0, 0},
    {3, IC5_GENRES_WRITE_ERROR, 0, 0},
    {4, IC5_GENRES_WRITE_NOT_ALLOWED, 0, 0},
    {5, IC5_GENRES_FUNCTION_SUCCESS, 2, 2},
    {6, IC5_GENRES_FUNCTION_NOT_SUPPORTED, 0, 0},
    {7, IC5_GENRES_FUNCTION_ERROR, 0, 0},
    {8, IC5_GENRES_ILLEGAL_MESSAGE_TYPE, 0, 0},
    {9, IC5_GENRES_READ_ERROR, 0, 0},
    {11, IC5_GENRES_FEATURE_KEY_REQUIRED, 0, 0},
    {13, IC5_GENRES_SERVER_SIDE_ENCODING_FAILED, 0, 0},
    {14, UnknownError, 0, 0},
    {NO_CODE, IC5_GENRES_UNDEFINED_RESPONSE, 3, 2},
};

const TResponseRow g_aSelectLabelResponses[] = {
    {1, IC5_SELECTLBLRES_INVALID_LABEL, 0, 0},
    {2, IC5_SELECTLBLRES_PROMPT_FIELDS_REQUIRED, 1, 2},
    {3, IC5_SELECTLBLRES_BITMAP_CONTENT_ERROR, 0, 0},
    {4, IC5_SELECTLBLRES_CHANGE_DEVICE_ERROR, 0, 0},
    {5, IC5_SELECTLBLRES_CHANGE_DIRECTORY_ERROR, 0, 0},
    {6, IC5_SELECTLBLRES_CM_SESSION_SHOW_DEVICES_ERROR, 0, 0},
    {7, IC5_SELECTLBLRES_CM_SHOW_DEVICES, 2, 2},
    {8, IC5_SELECTLBLRES_CONTENT_DATA_ERROR, 0, 0},
    {9, IC5_SELECTLBLRES_CONTENT_DATA_INITIALIZATION_ERROR, 0, 0},
    {10, IC5_SELECTLBLRES_COPY_CONTENT_ERROR, 0, 0},
    {11, IC5_SELECTLBLRES_DEVICESLIST_ERROR, 0, 0},
    {12, IC5_SELECTLBLRES_EXPORT__SESSION_ERROR, 0, 0},
    {13, IC5_SELECTLBLRES_FAILEDTO_GENERATE_PREVIEW, 1, 2},
    {14, IC5_SELECTLBLRES_FILE_SYSTEM_ERROR, 0, 0},
    {15, IC5_SELECTLBLRES_GET_DEVICE_ERROR, 0, 0},
    {16, IC5_SELECTLBLRES_GET_MOUNTNAME_ERROR, 0, 0},
    {17, IC5_SELECTLBLRES_GET_PROGRESS_ERROR, 0, 0},
    {18, IC5_SELECTLBLRES_GET_PROGRESSSTATUS_ERROR, 0, 0},
    {19, IC5_SELECTLBLRES_IE_CALL_ERROR, 0, 0},
    {20, IC5_SELECTLBLRES_IMAGE_DATA_ASSIGN, 2, 2},
    {21, IC5_SELECTLBLRES_IMAGE_DATA_RESIZE, 1, 2},
    {22, IC5_SELECTLBLRES_IMAGE_MEMORY_ACQUIRE, 2, 2},
    {23, IC5_SELECTLBLRES_IMAGE_MEMORY_CLOSE, 2, 2},
    {24, IC5_SELECTLBLRES_IMAGE_MEMORY_OPEN_ERROR, 0, 0},
    {25, IC5_SELECTLBLRES_IMAGE_MEMORY_SAVE_ERROR, 0, 0},
    {26, IC5_SELECTLBLRES_IMPORT_SESSION_ERROR, 0, 0},
    {27, IC5_SELECTLBLRES_INVALID_CONTENT_LOCATION_OR_NAME, 0, 0},
    {28, IC5_SELECTLBLRES_LABEL_FILE_ERROR, 0, 0},
    {29, IC5_SELECTLBLRES_MUTEX_LOCK_ERROR, 0, 0},
    {30, IC5_SELECTLBLRES_NETWORK_ERROR, 0, 0},
    {31, IC5_SELECTLBLRES_NETWORK_REFRESH_ERROR, 0, 0},
    {32, IC5_SELECTLBLRES_PRINTING_CONFIG_ERROR, 0, 0},
    {33, IC5_SELECTLBLRES_PROMPTED_FIELDS_ERROR, 0, 0},
    {34, IC5_SELECTLBLRES_PUT_MESSAGE_ONLINE_ERROR, 0, 0},
    {35, IC5_SELECTLBLRES_STATUS_EVENT_HANDLER_ERROR, 0, 0},
    {36, IC5_SELECTLBLRES_TEMPLATE_REFERENCE_NOT_FOUND_ERROR, 0, 0},
    {37, IC5_SELECTLBLRES_EXTERNAL_LABEL_SELECTION_CONFLICT, 1, 1},
    {38, UnknownError, 0, 0},
    {65535, IC5_SELECTLBLRES_SUCCESS, 2, 2},
    {NO_CODE, IC5_SELECTLBLRES_UNDEFINED_RESPONSE, 3, 2},
};

// The row of a code; the table's last row serves every code not listed.
const TResponseRow& FindResponse(std::span<const TResponseRow> rows, int nCode) {
  auto row = std::find_if(rows.begin(), rows.end(), [nCode](const TResponseRow& r) { return r.nCode == nCode; });
  return row != rows.end() ? *row : rows.back();
}

const wchar_t* ClassPrefix(DWORD dwClass) {
  switch (dwClass) {
    case CLASS_ERROR: return L"Error - ";
    case CLASS_WARNING: return L"Warning - ";
    case CLASS_PRINTING: return L"Printing - ";
    default: return L"";
  }
}

// The printer's message id of a job message command; 0 for any other command.
WORD JobMessageId(DWORD dwCommand) {
  switch (dwCommand) {
    case TCommands::COMMAND_MESSAGE_1009: return 1009;
    case TCommands::COMMAND_MESSAGE_1017: return 1017;
    case TCommands::COMMAND_MESSAGE_1023: return 1023;
    case TCommands::COMMAND_MESSAGE_1100: return 1100;
    case TCommands::COMMAND_MESSAGE_1101: return 1101;
    default: return 0;
  }
}

}  // namespace

TIntercom5PrinterHandlerClass::TIntercom5PrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                             TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler2(std::make_unique<TParseHandler_Intercomm5>());
}

// The job's own state and communicator; the machine's chain is not restarted for a job.
DWORD TIntercom5PrinterHandlerClass::OnStartDocument() {
  m_bJobStopped = 0;
  m_ePrintGroupState = GROUP_NOT_CHECKED;
  m_bStopPending = 0;
  m_bStartPending = 0;
  m_byPrintGroup = 1;
  // The job's replies are read on a communicator of their own, so that a status step in the middle
  // of the job does not take them.
  if (!m_pJobCommunicator)
    m_pJobCommunicator = std::make_unique<CPortCommunicator>(
        &System(), m_hPort, 0, new CIComm5PortReader(&System(), m_hPort, this), this);
  return TPortHandlerClassContainer::OnStartDocument();
}

BOOL TIntercom5PrinterHandlerClass::EndDocument() {
  // A reply still awaited belongs to this job: the next job must not read it with a stale marker.
  if (m_pJobCommunicator && m_pJobCommunicator->Reader().IsArmed()) m_pJobCommunicator->Reset();
  return TPortHandlerClassMachine::EndDocument();
}

bool TIntercom5PrinterHandlerClass::AbandonExchanges() {
  // The job's end reads once more for the reply to its last message, and may arm the reader
  // again: the next job's messages must not be read against this one's start time.
  const bool bUnanswered = m_pJobCommunicator && m_pJobCommunicator->Abandon();
  return TPortHandlerClassMachine::AbandonExchanges() || bUnanswered;
}

DWORD TIntercom5PrinterHandlerClass::IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) {
  // The printer is asked during a job only at the settings record, and never when the driver says
  // so, so that no query comes between a job message and its reply.
  if (dwForce && nMode != 1) return 0;
  if (m_wSettingsFlags & 2) return 0;
  return TPortHandlerClassMachine::IsStatusCheckNeeded(dwForce, nMode);
}

bool TIntercom5PrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten,
                                                  DWORD dwEmptyWriteLimit, DWORD dwPauseMs, TSharedProgress*) {
  // A stopped job's remaining data is dropped as if it had been sent.
  if (m_bJobStopped) {
    *pcbWritten = cbData;
    return true;
  }
  return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, nullptr);
}

DWORD TIntercom5PrinterHandlerClass::OnCallFunction(DWORD, DWORD dwParameter, DWORD, DWORD* pdwResult,
                                                    DWORD* pdwHandled) {
  *pdwHandled = 0;
  const bool bStateQuery = dwParameter == TCommands::COMMAND_PRINT_GROUP_STATE;
  if (m_bJobStopped || (!bStateQuery && JobMessageId(dwParameter) == 0)) return 1;
  *pdwHandled = 1;
  if (bStateQuery)
    return m_bStopPending ? ChangePrintGroup(PRINT_GROUP_STOP, m_bStopPending, L"Error - Print group stop failed",
                                             pdwResult)
                          : PrintGroupState(pdwResult);
  if (!m_bStartPending) return JobMessageReply(dwParameter, pdwResult);
  if (m_ePrintGroupState == GROUP_STOPPED_BY_JOB)
    return ChangePrintGroup(PRINT_GROUP_START, m_bStartPending, L"Error - Print group start failed", pdwResult);
  return 1;
}

DWORD TIntercom5PrinterHandlerClass::PrintGroupState(DWORD* pdwResult) {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (!communicator.Reader().IsArmed()) {
    const std::string strHeader = IC5::BuildMessage(IC5::MESSAGE_QUERY_REPLY, IC5::ID_PRINT_GROUP_STATUS);
    communicator.Reader().SetResponsePattern(strHeader.data(), static_cast<int>(strHeader.size()), nullptr, 0,
                                             PRINT_GROUP_STATE_REPLY_LENGTH);
  }
  const DWORD dwStep = communicator.Read();
  if (dwStep == COMM_IN_PROGRESS) return NotYet(pdwResult);
  if (dwStep != COMM_COMPLETE) return ReadFailed(pdwResult);
  const std::string strReply = communicator.GetResponse(true);
  if (strReply.size() < PRINT_GROUP_STATE_REPLY_LENGTH) return 1;
  // The query names the print group in its printhead byte.
  m_byPrintGroup = m_vecPreBuffer.size() > PRINT_GROUP_OFFSET ? m_vecPreBuffer[PRINT_GROUP_OFFSET] : 1;
  switch (static_cast<BYTE>(strReply[PRINT_GROUP_STATE_REPLY_LENGTH - 1])) {
    case PRINTER_GROUP_RUNNING:
      // The group prints: stop it before the job's messages arrive (at the next call).
      m_bStopPending = 1;
      m_ePrintGroupState = GROUP_STOPPED_BY_JOB;
      *pdwResult = 0;
      break;
    case PRINTER_GROUP_CHECK_FAILED:
      m_bJobStopped = 1;
      m_bJobOk = 0;
      SetJobStatusText(L"Error - group state check failed");
      *pdwResult = 1;
      break;
    default:
      m_ePrintGroupState = GROUP_RUNNING;
      *pdwResult = 1;
      break;
  }
  return 1;
}

DWORD TIntercom5PrinterHandlerClass::ChangePrintGroup(BYTE byAction, DWORD& bPending, const wchar_t* pszFailure,
                                                      DWORD* pdwResult) {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    const std::string strWrite =
        IC5::BuildMessage(IC5::MESSAGE_PRINT_GROUP_WRITE, ID_PRINT_GROUP_WRITE, {m_byPrintGroup, byAction});
    const std::string strHeader = IC5::BuildMessage(IC5::MESSAGE_PRINT_GROUP_REPLY, ID_PRINT_GROUP_WRITE);
    communicator.Writer().Init(strWrite.data(), static_cast<DWORD>(strWrite.size()));
    communicator.Reader().SetResponsePattern(strHeader.data(), static_cast<int>(strHeader.size()), nullptr, 0,
                                             PRINT_GROUP_WRITE_REPLY_LENGTH);
  }
  const DWORD dwStep = communicator.SendRead();
  if (dwStep == COMM_IN_PROGRESS) return NotYet(pdwResult);
  bPending = 0;
  if (dwStep != COMM_COMPLETE) return ReadFailed(pdwResult);
  const std::string strReply = communicator.GetResponse(true);
  if (strReply.size() > CODE_OFFSET && strReply[CODE_OFFSET] != 0) {
    StopJob();
    m_bJobOk = 0;
    SetJobStatusText(pszFailure);
  }
  *pdwResult = 1;
  return 1;
}

DWORD TIntercom5PrinterHandlerClass::JobMessageReply(DWORD dwCommand, DWORD* pdwResult) {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  const std::string strHeader = IC5::BuildMessage(IC5::MESSAGE_JOB_REPLY, JobMessageId(dwCommand));
  if (!communicator.Reader().IsArmed())
    communicator.Reader().SetResponseMarkers(strHeader.data(), static_cast<int>(strHeader.size()), nullptr, 0,
                                             FRAME_TERMINATOR);
  const DWORD dwStep = communicator.Read();
  if (dwStep == COMM_IN_PROGRESS) return NotYet(pdwResult);
  if (dwStep != COMM_COMPLETE) return ReadFailed(pdwResult);
  // The reply runs from its header to the end of what was read.
  const std::string strData = communicator.GetResponse(false);
  const size_t nHeader = strData.rfind(strHeader);
  const std::string strReply = nHeader == std::string::npos ? std::string() : strData.substr(nHeader);
  *pdwResult = 1;
  std::wstring strText;
  DWORD dwOutcome = 2;
  if (strReply.size() > CODE_OFFSET) {
    const int nLabel = strReply.size() >= LABEL_CODE_OFFSET + 2
                           ? static_cast<BYTE>(strReply[LABEL_CODE_OFFSET]) << 8 |
                                 static_cast<BYTE>(strReply[LABEL_CODE_OFFSET + 1])
                           : NO_CODE;
    FormatGeneralResponse(dwCommand, static_cast<BYTE>(strReply[CODE_OFFSET]),
                          dwCommand == TCommands::COMMAND_MESSAGE_1023 ? NO_CODE : nLabel, strText, dwOutcome);
    SetJobStatusText(strText.c_str());
  }
  if (dwOutcome == 0) {
    StopJob();
  } else if (dwCommand != TCommands::COMMAND_MESSAGE_1023 && m_ePrintGroupState == GROUP_STOPPED_BY_JOB) {
    // The group this job stopped prints again once the message is in place (at the next call).
    m_bStartPending = 1;
    *pdwResult = 0;
  }
  return 1;
}

void TIntercom5PrinterHandlerClass::FormatGeneralResponse(DWORD dwCommand, int nGeneral, int nLabel,
                                                          std::wstring& strText, DWORD& dwOutcome) {
  if (m_bJobStopped) return;
  DWORD dwClass = CLASS_NONE;
  if (dwCommand == TCommands::COMMAND_MESSAGE_1023) {
    const TResponseRow& general = FindResponse(g_aGeneralResponses, nGeneral);
    dwClass = general.dwClass;
    dwOutcome = general.dwOutcome;
    strText += EStatusIDToLongString(general.eID);
  } else if (dwCommand == TCommands::COMMAND_MESSAGE_1100) {
    const TResponseRow& general = FindResponse(g_aGeneralResponses, nGeneral);
    const TResponseRow& label = FindResponse(g_aSelectLabelResponses, nLabel);
    dwClass = std::min(general.dwClass, label.dwClass);
    dwOutcome = std::min(general.dwOutcome, label.dwOutcome);
    strText = EStatusIDToLongString(general.eID);
    if (!strText.empty()) strText += L", ";
    strText += EStatusIDToLongString(label.eID);
  } else {
    dwOutcome = 2;
  }
  if (!strText.empty()) strText.insert(0, ClassPrefix(dwClass));
  // An error lets the failed-job timer run once the command is done.
  if (dwClass == CLASS_ERROR) m_bJobOk = 0;
}

DWORD TIntercom5PrinterHandlerClass::NotYet(DWORD* pdwResult) {
  *pdwResult = 0;
  return 1;
}

DWORD TIntercom5PrinterHandlerClass::ReadFailed(DWORD* pdwResult) {
  *pdwResult = 1;
  return 0;
}

void TIntercom5PrinterHandlerClass::StopJob() {
  m_bJobStopped = 1;
  m_dwActivity = ACTIVITY_PRINTER_ERROR;
}
