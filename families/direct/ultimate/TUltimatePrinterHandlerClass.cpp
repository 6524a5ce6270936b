/*
 * Drives the Ultimate laser marker over one port communicator, which is created on first use and
 * shared by the status poll and the six value queries. A poll either resumes an exchange still
 * under way or starts "GetStatus;". It then reads the custom-framed reply and turns its number and
 * text into the status block and the result through the two tables; only number keys 0 and 1 let
 * the job go on. Job data goes out line by line through the base sender, and each line's answer is
 * read before the next line is sent. A line that the buffer's end cut off is kept in m_cutLine for
 * the next call or for the job's end.
 */
#include "TUltimatePrinterHandlerClass.h"

#include "AnswerEnd.h"
#include "AsciiControl.h"
#include "CUltimatePortReader.h"
#include "StatusBlockWriter.h"
#include "TParseHandlerUltimateHook.h"
#include "TextFunctions.h"

#include <algorithm>
#include <iterator>

namespace {

// Read timeout in milliseconds for the status reply and for the value queries' replies.
constexpr int QUERY_TIMEOUT_MS = 20000;
// Block code for a status number that has no row, including a frame too short to hold four digits.
constexpr LONG UNKNOWN_NUMBER_CODE = 8000;
// Sent without its terminating NUL, because Poll passes sizeof minus one.
const char STATUS_COMMAND[] = "GetStatus;\r\n";
const BYTE REPLY_START[] = {ACK};
const BYTE REPLY_END[] = {'\r', '\n'};
// Size of the buffer that the answer to each job line is read into; ReadFromPrinter gets no more
// than this.
constexpr size_t ANSWER_SIZE = 100;

// One status number: nKey is the value of the reply's four hexadecimal digits, nCode goes to the
// block's status code, eID becomes the result's entry, bGoOn lets the job go on, and pszText is
// the reason shown when a job line is refused with that number.
struct TStatusNumberRow {
  uint16_t nKey;
  SHORT nCode;
  EStatusID eID;
  bool bGoOn;
  const wchar_t* pszText;
};

// FindStatusNumber searches this table linearly. Only keys 0 and 1 have bGoOn set, and ParseStatus
// adds no entry for their two IDs.
const TStatusNumberRow STATUS_NUMBERS[] = {
    {0, 0, UP_OK1, true, L""},
    {1, 0, UP_OK2, true, L""},
    {2, 2, UP_InterfaceBusy, false, L"Interface Busy"},
    {40000, 3, UnknownError, false, L"Unknown Error"},
    {40001, 4, SyntaxError, false, L"Unknown Command"},
    {40002, 5, UP_NotConnected, false, L"Not Connected To Laser"},
    {40013, 13, UP_SystemState, false, L"Unknown SystemState Error"},
    {40016, 16, UP_LaserState, false, L"LaserState Change Error"},
    {40101, 101, UP_DATFatal, false, L"Database Fatal Error"},
    {40102, 102, UP_DATTemplate, false, L"Database Template Not Found"},
    {40104, 104, UP_DATVariable, false, L"Database Variable Not Found"},
    {40107, 107, UP_DATParameter, false, L"Database Parameter Set Not Found"},
    {40108, 108, UP_DATConfiguration, false, L"Database Configuration Not Found"},
    {40110, 110, UP_DATIndex, false, L"Database Index Not Found"},
    {40112, 112, UP_DATObjectInuse, false, L"Database Delete Object In Use"},
    {40113, 113, UP_DATDelete, false, L"Database Delete Error"},
    {40119, 119, UP_DATObjectExists, false, L"Database Object Exists Error"},
    {40122, 122, UP_DATObjectNotFound, false, L"Database Object Not Found"},
    {41001, 1001, UP_CAction, false, L"Command Action Error"},
    {41002, 1002, UP_CLocation, false, L"Command Location Error"},
    {41003, 1003, UP_CElement, false, L"Command Element Error"},
    {41007, 1007, UP_CLaserMarking, false, L"Command LaserMarking Error"},
    {41008, 1008, UP_CTimezone, false, L"Command Invalid Timezone Error"},
    {41009, 1009, UP_CLanguage, false, L"Command Invalid Language Error"},
    {41010, 1010, UP_CTime, false, L"Command Invalid Time Error"},
    {41013, 1013, UP_CLaserState, false, L"Command Invalid In Current LaserState Error"},
    {41015, 1015, UP_CNode, false, L"Command Invalid Node Content Error"},
    {41016, 1016, UP_CErrorMessages, false, L"Command Delete ErrorMessages Error"},
    {41019, 1019, UP_CValue, false, L"Command Value Out Of Range Error"},
    {43900, 3900, UP_TCLComInterrupted, false, L"TCL Communication Interrupted Error"},
    {43901, 3901, UP_TCLParse, false, L"TCL Parse Error"},
    {43902, 3902, UP_TCLState, false, L"TCL Invalid State Error"},
    {43903, 3903, UP_TCLUnknownCommand, false, L"TCL UnknownCommand Error"},
    {43904, 3904, UP_TCLParameter, false, L"TCL Parameter not allowed"},
    {45023, 5023, UP_XPATHNotExist, false, L"Xpath Not Exists Error"},
    {46000, 6000, UP_XMLParse, false, L"XML Parse Error"},
};

// A laser state named by the reply text: the text must equal pszKeyword exactly, and nValue goes
// to the block.
struct TLaserStateRow {
  const char* pszKeyword;
  SHORT nValue;
  EStatusID eID;
};

// ParseStatus searches the whole table, so every row whose keyword equals the text adds its entry;
// the keywords here all differ, so at most one row matches.
const TLaserStateRow LASER_STATES[] = {
    {"LaserStatusStandby", 7000, UP_LaserStatusStandby},
    {"LaserStatusReady", 7001, UP_LaserStatusReady},
    {"LaserStatusMarking", 7002, UP_LaserStatusMarking},
    {"LaserStatusWaitForTrigger", 7003, UP_LaserStatusWaitForTrigger},
    {"LaserStatusWaitForTriggerDelay", 7004, UP_LaserStatusWaitForTriggerDelay},
    {"LaserStatusPause", 7005, UP_LaserStatusPause},
    {"LaserStatusPrepareForMarking", 7006, UP_LaserStatusPrepareForMarking},
    {"LaserStatusWaitForPause", 7007, UP_LaserStatusWaitForPause},
    {"LaserStatusStartUp", 7008, UP_LaserStatusStartup},
    {"LaserStatusKeySwitchOpen", 7009, UP_LaserStatusKeySwitchOpen},
    {"LaserStatusInterlockOpen", 7010, UP_LaserStatusInterlockOpen},
    {"LaserStatusShutterlockOpen", 7011, UP_LaserStatusShutterLockOpen},
    {"LaserStatusProtectedServiceMode", 7012, UP_LaserStatusProtectedServiceMode},
    {"LaserStatusServiceMode", 7013, UP_LaserStatusServiceMode},
    {"LaserStatusError1", 7014, UP_LaserStatusError1},
    {"LaserStatusError2", 7015, UP_LaserStatusError2},
    {"LaserStatusFatalError", 7016, UP_LaserStatusFatalError},
};

// The operation state a laser state entry gives; OPERATION_UNKNOWN for other entries.
EOperationState OperationStateOf(EStatusID eID) {
  // Poll applies this to every result entry in order, so the last entry with a known state
  // decides; status number entries fall to the default and leave the state alone.
  switch (eID) {
    case UP_LaserStatusStandby:
    case UP_LaserStatusProtectedServiceMode:
    case UP_LaserStatusServiceMode:
    case UP_LaserStatusError1:
    case UP_LaserStatusError2:
    case UP_LaserStatusFatalError:
    case UP_LaserStatusUnsupportedError: return OPERATION_OFFLINE;
    case UP_LaserStatusReady:
    case UP_LaserStatusWaitForTrigger:
    case UP_LaserStatusWaitForTriggerDelay: return OPERATION_ONLINE;
    case UP_LaserStatusMarking: return OPERATION_PRINTING;
    case UP_LaserStatusPause:
    case UP_LaserStatusKeySwitchOpen:
    case UP_LaserStatusInterlockOpen:
    case UP_LaserStatusShutterLockOpen: return OPERATION_PAUSED;
    case UP_LaserStatusPrepareForMarking:
    case UP_LaserStatusWaitForPause:
    case UP_LaserStatusStartup: return OPERATION_BUSY;
    default: return OPERATION_UNKNOWN;
  }
}

// Linear search; a number that no row has, such as UINT64_MAX for a short frame, gives nullptr.
const TStatusNumberRow* FindStatusNumber(uint64_t nNumber) {
  for (const TStatusNumberRow& row : STATUS_NUMBERS)
    if (row.nKey == nNumber) return &row;
  return nullptr;
}

// Each char becomes one wchar_t by its value, with no code-page conversion.
std::wstring Widen(const std::string& strText) { return std::wstring(strText.begin(), strText.end()); }

// The text of field nField of a reply whose fields are separated by ";" (empty when there is none).
std::string Field(const std::string& strReply, size_t nField) {
  // Field 0 is the text before the first ";". Example: for "X;0000;V1;V2", nField 2 skips two
  // separators to start at 7 and takes "V1". nField 3 finds no ";" behind "V2", so npos minus the
  // start makes substr run to the end and give "V2"; nField 4 gives empty.
  size_t nStart = 0;
  for (size_t i = 0; i < nField; ++i) {
    nStart = strReply.find(';', nStart);
    if (nStart == std::string::npos) return {};
    ++nStart;
  }
  return strReply.substr(nStart, strReply.find(';', nStart) - nStart);
}

}  // namespace

TUltimatePrinterHandlerClass::TUltimatePrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                           TPortContext* pContext)
    : TPortHandlerClassContainer(pPortState, pSystem, pContext) {
  // The job stream is parsed with the hook's four driver markers.
  SetParseHandler(std::make_unique<TParseHandlerUltimateHook>());
}

TUltimatePrinterHandlerClass::~TUltimatePrinterHandlerClass() = default;

CPortCommunicator& TUltimatePrinterHandlerClass::Communicator() {
  // Until first use the pointer is null, which IsExchangeUnderWay checks first. The communicator
  // is never released here, so an exchange left under way by one call can be resumed by the next.
  if (!m_pPortCommunicator)
    m_pPortCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CUltimatePortReader(m_pSystem.get(), m_hPort, this), this);
  return *m_pPortCommunicator;
}

bool TUltimatePrinterHandlerClass::IsExchangeUnderWay() const {
  // An exchange counts as under way only while the reader is armed and the writer is still
  // pending; both Poll and QueryValue resume such an exchange instead of starting a new command.
  return m_pPortCommunicator && m_pPortCommunicator->Reader().IsArmed() && m_pPortCommunicator->Writer().IsPending();
}

bool TUltimatePrinterHandlerClass::ParseStatus(const std::string& strFrame, TPrinterStatus* pStatus,
                                               TStatusResult& result) {
  // The frame comes from CUltimatePortReader as four digits, ";" and the text. With fewer than
  // four bytes there is no number, and UINT64_MAX matches no row, so the code becomes
  // UNKNOWN_NUMBER_CODE.
  const uint64_t nNumber = strFrame.size() >= 4 ? HexToInt(strFrame.c_str(), 4) : UINT64_MAX;
  // The text starts behind the ";" at index 4 and runs to the next ";". When there is none, npos
  // minus 5 makes substr take the rest of the frame.
  const std::string strText = strFrame.size() > 5 ? strFrame.substr(5, strFrame.find(';', 5) - 5) : std::string();
  const std::wstring strCoded = FormatTextWithCode(Widen(strText), static_cast<int32_t>(nNumber));
  const TStatusNumberRow* pRow = FindStatusNumber(nNumber);
  const SHORT nCode = pRow ? pRow->nCode : UNKNOWN_NUMBER_CODE;
  if (pStatus) {
    pStatus->nStatusCode = nCode;
    pStatus->anNativeCodes[0] = nCode;
  }
  // An unknown number adds an UnknownError entry, while the two OK rows add none, so a good status
  // leaves at most a laser state entry.
  if (!pRow)
    result.AddStatus(UnknownError, strCoded);
  else if (pRow->eID != UP_OK1 && pRow->eID != UP_OK2)
    result.AddStatus(pRow->eID, strCoded);
  // Worked: "0000;LaserStatusReady" finds key 0 with code 0, so the laser state's 7001 replaces it
  // as status code and first native code, and the function returns true. "0002;LaserStatusMarking"
  // finds key 2 with code 2, which stays; 7002 goes to the second native code, and the function
  // returns false.
  for (const TLaserStateRow& state : LASER_STATES) {
    if (strText != state.pszKeyword) continue;
    if (pStatus) {
      if (pStatus->nStatusCode == 0) {
        pStatus->nStatusCode = state.nValue;
        pStatus->anNativeCodes[0] = state.nValue;
      } else {
        pStatus->anNativeCodes[1] = state.nValue;
      }
    }
    result.AddStatusCode(state.eID);
  }
  // Only rows with bGoOn (keys 0 and 1) let the marker go on; an unknown number stops it.
  return pRow && pRow->bGoOn;
}

void TUltimatePrinterHandlerClass::ReportExchangeStep(DWORD dwStep, DWORD* pdwResult, TStatusResult& result) {
  // The caller's flag is cleared in both cases, because a pending or failed exchange has not let
  // the job go on.
  if (pdwResult) *pdwResult = 0;
  // COMM_IN_PROGRESS means the reply is still awaited; any other step that is not complete is
  // reported as a port that cannot be reached.
  if (dwStep == COMM_IN_PROGRESS) {
    SetJobStatusText(L"Status detection in progress.");
    result.m_eOperationState = OPERATION_BUSY;
  } else {
    SetJobStatusText(L"Error - Not Accessible");
    result.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
  }
}

bool TUltimatePrinterHandlerClass::QueryValue(const char* pszCommand, EParameterID eParameter, bool bTwoFields,
                                              DWORD* pdwResult, TStatusResult& result) {
  CPortCommunicator& communicator = Communicator();
  // A value query still under way from an earlier call is resumed as it is. Only a fresh query
  // resets the communicator, writes the command with CR LF and sets its markers and timeout.
  if (!IsExchangeUnderWay()) {
    communicator.Reset();
    const std::string strCommand = std::string(pszCommand) + "\r\n";
    communicator.Writer().Init(strCommand.data(), static_cast<DWORD>(strCommand.size()));
    // The answer is ACK ";" fields ... CR LF: complete at its CR LF, not at its first byte.
    communicator.Reader().SetResponseMarkers(REPLY_START, sizeof(REPLY_START), REPLY_END, sizeof(REPLY_END),
                                             FRAME_START_BEFORE_END);
    communicator.Reader().m_nTimeout = QUERY_TIMEOUT_MS;
  }
  // One read pass. A reply that has not completed makes the function return false, and the &&
  // chain in Poll then asks no further query.
  const DWORD dwStep = communicator.SendRead();
  if (dwStep != COMM_COMPLETE) {
    ReportExchangeStep(dwStep, pdwResult, result);
    return false;
  }
  // The fields end at the reply's CR LF.
  std::string strReply = communicator.GetResponse(true);
  strReply = strReply.substr(0, strReply.find("\r\n"));
  // The value is the third ";"-separated field; with bTwoFields, as for "GetVersion;", it becomes
  // the third and fourth fields joined by "|".
  std::string strValue = Field(strReply, 2);
  if (bTwoFields) strValue += "|" + Field(strReply, 3);
  result.AddValue(eParameter, TParameterValue(Widen(strValue)));
  // Each answered query sets the flag to 1 again, and a later unanswered one clears it through
  // ReportExchangeStep.
  if (pdwResult) *pdwResult = 1;
  return true;
}

DWORD TUltimatePrinterHandlerClass::Poll(TPrinterStatus* pStatus, DWORD* pdwResult, bool bExtended,
                                         TStatusResult& result) {
  // Without a bidirectional port the job goes on unchecked: only the first native code is set, the
  // status code is left as it was, and the call returns 1.
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    if (pStatus) pStatus->anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_NOT_BIDIRECTIONAL);
    if (pdwResult) *pdwResult = 1;
    SetJobStatusText(L"Printing - Port does not support bidirectional communication");
    return 1;
  }
  // Each poll refills the result. The operation state starts unknown and is set below by the
  // exchange step or by a laser state entry.
  result.Clear();
  result.m_ePrinterType = PRINTER_TYPE_LASER_MARKER;
  result.m_eOperationState = OPERATION_UNKNOWN;
  CPortCommunicator& communicator = Communicator();
  // A status exchange still under way is resumed rather than asked again, so its late reply is
  // still read here as a status.
  if (!IsExchangeUnderWay()) {
    communicator.Reset();
    communicator.Writer().Init(STATUS_COMMAND, sizeof(STATUS_COMMAND) - 1);
    // FRAME_CUSTOM hands completion to CUltimatePortReader::CustomCheckFunction, which waits for
    // the terminator of the last status reply's text, even when job-line answers come before it.
    communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  }
  communicator.Reader().m_nTimeout = QUERY_TIMEOUT_MS;
  const DWORD dwStep = communicator.SendRead();
  // Starts at 1, so a status still in progress lets the job go on for now; only a failed exchange,
  // a status without bGoOn or an unanswered value query sets 0.
  DWORD dwAnswer = 1;
  if (dwStep == COMM_COMPLETE) {
    const bool bGoOn = ParseStatus(communicator.GetResponse(true), pStatus, result);
    if (pdwResult) *pdwResult = bGoOn ? 1 : 0;
    dwAnswer = bGoOn ? 1 : 0;
    // The six value queries run only after a status that lets the job go on, and each runs only
    // when the one before completed.
    if (bGoOn && bExtended) {
      const bool bAnswered = QueryValue("GetJob;", CurrentJob, false, pdwResult, result) &&
                             QueryValue("GetVersion;", FirmwareVersion, true, pdwResult, result) &&
                             QueryValue("GetEmissionSource;", LaserEmissionSource, false, pdwResult, result) &&
                             QueryValue("GetGlobalCounter;", TotalPrintCount, false, pdwResult, result) &&
                             QueryValue("GetMarkingCounter;", BatchPrintCount, false, pdwResult, result) &&
                             QueryValue("GetProductCounter;", BatchProductCount, false, pdwResult, result);
      if (!bAnswered) dwAnswer = 0;
      if (!bAnswered && IsExchangeUnderWay()) {
        // The status came; a value query that got no answer within its read pass is not waited for.
        // It is dropped, so that the next poll asks for the status afresh instead of reading that
        // query's late answer as a status, and the operation state is the status's alone.
        m_pPortCommunicator->Reset();
        result.m_eOperationState = OPERATION_UNKNOWN;
      }
    }
  } else {
    ReportExchangeStep(dwStep, pdwResult, result);
    if (dwStep != COMM_IN_PROGRESS) {
      dwAnswer = 0;
      if (pStatus) WriteNotReached(*pStatus);
    }
  }
  // A laser state entry sets the operation state here, overriding the busy or not-accessible state
  // that a value query's exchange step left.
  for (const TStatusEntry& entry : result.m_vecStatus)
    if (const EOperationState eState = OperationStateOf(entry.m_eID); eState != OPERATION_UNKNOWN)
      result.m_eOperationState = eState;
  return dwAnswer;
}

DWORD TUltimatePrinterHandlerClass::GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context,
                                                         DWORD) {
  // Only the "status3" response type asks for the six value queries.
  const bool bExtended = request.m_strResponseType == L"status3";
  TStatusResult fallback;
  // When the caller gives no result, the poll fills a local one that is dropped on return.
  TStatusResult& result = context.m_pResult ? *context.m_pResult : fallback;
  // No check flag is passed here, so ReportExchangeStep and the queries write none.
  const DWORD dwAnswer = Poll(context.m_pStatus, nullptr, bExtended, result);
  // A query answers now: a status reply that did not come in its read pass is not read by a later one.
  if (IsExchangeUnderWay()) {
    m_pPortCommunicator->Reset();
    if (context.m_pStatus) WriteNotReached(*context.m_pStatus);
    result.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
  }
  // The status word takes the block's status code, which for a good status with a laser state is
  // that state's value, such as 7001.
  if (context.m_pStatusWord && context.m_pStatus) *context.m_pStatusWord = static_cast<DWORD>(context.m_pStatus->nStatusCode);
  return dwAnswer;
}

DWORD TUltimatePrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  const bool bExtended = request.m_strResponseType == L"status3";
  TStatusResult fallback;
  TStatusResult& result = context.m_pResult ? *context.m_pResult : fallback;
  // An exchange still under way is kept here, so the next request resumes it and reads its reply.
  const DWORD dwAnswer = Poll(context.m_pStatus, context.m_pCheckResult, bExtended, result);
  KeepCheckedResult(result);
  // A poll that stops the job (a failed exchange, an unanswered value query or a status without
  // bGoOn) reports ACTIVITY_PRINTER_ERROR in the status word.
  if (dwAnswer == 0 && context.m_pStatusWord) *context.m_pStatusWord = ACTIVITY_PRINTER_ERROR;
  return dwAnswer;
}

size_t TUltimatePrinterHandlerClass::FindLineEnd(const std::string& strData, size_t nFrom) {
  // i is the position of a candidate '\n'. Starting at nFrom + 2 allows the shortest line, ";" CR
  // LF, right at nFrom, and a start of at least 3 keeps i - 3 inside the string. Example: in
  // "A;\r\nB;\r\n", the call from 0 returns 4 and the call from 4 returns 8.
  for (size_t i = std::max<size_t>(nFrom + 2, 3); i < strData.size(); ++i)
    if (strData[i] == '\n' && strData[i - 1] == '\r' && strData[i - 2] == ';' && strData[i - 3] != '\\') return i + 1;
  return std::string::npos;
}

bool TUltimatePrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                                 DWORD dwPauseMs, TSharedProgress* pProgress) {
  *pcbWritten = 0;
  // Once a line was refused or the port gave no bidirectional answer, every further buffer is
  // counted as written and dropped.
  if (!m_bJobOk) {
    *pcbWritten = cbData;  // the job failed: the rest is discarded
    return false;
  }
  // strData is this buffer joined with what m_cutLine kept; BufferBytesUpTo maps positions in it
  // back to the buffer's bytes.
  std::string strData = m_cutLine.Join(pData, cbData);
  size_t nLineStart = 0;
  bool bUnanswered = false, bSendFailed = false;
  // Each pass sends from nLineStart to the next line end, and nLineStart only moves past lines
  // whose send succeeded.
  for (size_t nEnd = FindLineEnd(strData, 0); nEnd != std::string::npos; nEnd = FindLineEnd(strData, nEnd)) {
    DWORD cbSent = 0;
    if (!TPortHandlerClassCommon::SendToPrinter(reinterpret_cast<LPBYTE>(strData.data() + nLineStart),
                                                static_cast<DWORD>(nEnd - nLineStart), &cbSent, dwEmptyWriteLimit,
                                                dwPauseMs, pProgress)) {
      bSendFailed = true;  // the line is sent again with the next one
      continue;
    }
    bSendFailed = false;
    nLineStart = nEnd;
    BYTE abAnswer[ANSWER_SIZE];
    DWORD cbAnswer = 0;
    // The answer is read up to its CR LF, at most ANSWER_SIZE bytes.
    ReadFromPrinter(abAnswer, sizeof(abAnswer), &cbAnswer, AnswerHolding("\r\n"));
    if (cbAnswer >= 2 && abAnswer[cbAnswer - 2] == '\r' && abAnswer[cbAnswer - 1] == '\n') {
      // An ACK returns at once: the count covers only the bytes up to this line, so the lines
      // behind it are not sent in this call.
      if (abAnswer[0] == ACK && abAnswer[1] == ';') {
        *pcbWritten = m_cutLine.BufferBytesUpTo(nLineStart);
        return true;
      }
      *pcbWritten = cbData;
      m_bJobOk = 0;
      // A NAK reply of ";", four digits and ";" names the reason through STATUS_NUMBERS. A
      // cbAnswer of at least 7 keeps the digits and the second ";" inside the answer, and a number
      // that no row has leaves the reason empty.
      if (cbAnswer >= 7 && abAnswer[0] == NAK && abAnswer[1] == ';' && abAnswer[6] == ';') {
        const TStatusNumberRow* pRow = FindStatusNumber(HexToInt(reinterpret_cast<const char*>(abAnswer + 2), 4));
        SetJobStatusText((std::wstring(L"Label update failed - ") + (pRow ? pRow->pszText : L"")).c_str());
      }
      return false;
    }
    // No answer at all: on a bidirectional port the call fails with the count up to the sent line;
    // on any other port the job fails and the whole buffer is counted.
    if (cbAnswer == 0) {
      *pcbWritten = m_cutLine.BufferBytesUpTo(nLineStart);
      if (IsBiDirPort(m_strPortName.c_str(), GetId())) return false;
      *pcbWritten = cbData;
      SetJobStatusText(L"Error - Port does not support bidirectional communication");
      m_bJobOk = 0;
      return false;
    }
    // Some bytes came but no CR LF, so the line counts as unanswered and the next line is sent
    // without waiting further.
    bUnanswered = true;
  }
  // Reached only when the send to the last line end failed, since any later successful send clears
  // the flag.
  if (bSendFailed) {
    // The buffer's bytes from the failed line on are offered again; a rest it began with stays kept.
    m_cutLine.KeepUnsent(strData, nLineStart);
    *pcbWritten = m_cutLine.BufferBytesUpTo(nLineStart);
    return false;
  }
  // The line the buffer's end cut off is taken and goes out whole with the next data.
  m_cutLine.Keep(strData.substr(nLineStart), *this, m_bJobOk != 0);
  *pcbWritten = cbData;
  // True unless a line got a partial answer; a buffer with no line end is kept whole and gives
  // true.
  return !bUnanswered;
}

BOOL TUltimatePrinterHandlerClass::EndDocument() {
  // A status or value exchange still under way is dropped, so the next job's first poll does not
  // read its reply.
  if (IsExchangeUnderWay()) m_pPortCommunicator->Reset();
  // The base EndDocument is passed to EndJob as a callback, together with the job's state.
  return m_cutLine.EndJob(*this, m_bJobOk != 0, [this] { return TPortHandlerClassContainer::EndDocument(); });
}

bool TUltimatePrinterHandlerClass::AbandonExchanges() {
  // Abandon is held in a variable so that it always runs; inside the || it would be skipped
  // whenever the base call returned true.
  const bool bUnanswered = m_pPortCommunicator && m_pPortCommunicator->Abandon();
  return TPortHandlerClassContainer::AbandonExchanges() || bUnanswered;
}
