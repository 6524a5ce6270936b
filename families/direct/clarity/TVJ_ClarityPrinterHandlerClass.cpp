/*
 * Talks to a Clarity printer over its port in two ways: a status poll and the handshakes of a
 * running job. The poll is a state machine in m_nPollState, where each even state sends a request
 * and parses its reply and each odd state acknowledges it and picks the next state. PollStep runs
 * one state per call; GetStatusFromPrinter loops until the chain is done, and
 * RequestStatusFromPrinter takes one step per call while a job prints. In the job stream,
 * SendToPrinter takes the job's item list and drops a refused job's bytes. OnCallFunction sends
 * the parser's functions to AwaitPrinterFrames and to the item-list chain, which sets the parser's
 * m_bSendItemData. All exchanges share one CPortCommunicator, created on first use.
 */
#include "TVJ_ClarityPrinterHandlerClass.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "CClarityPortReader.h"
#include "ClarityFaults.h"
#include "ClarityFrame.h"
#include "ClaritySupplies.h"
#include "LanguageTable.h"
#include "StateMachine.h"
#include "StatusBlockWriter.h"
#include "StatusResult.h"
#include "System.h"
#include "TParseHandlerVJ_Clarity.h"

namespace {

using TFrames = TParseHandlerVJ_Clarity;

// The status words W[0] to W[19] of the block.
constexpr size_t STATUS_WORD = 0;
// Supply levels are written counting down from W[19]: for BIDIR_TYPE_VJCIJ, "1-Makeup" goes to
// W[19] and "2-Ink" to W[18].
constexpr size_t FIRST_LEVEL_WORD = 19;
constexpr size_t CARTRIDGE_LEVEL_WORDS[] = {16, 17, 18, 19};
// Under the 10000 + percent coding this reads as 101, above any real percent. The cartridge words
// are preset to it before a supplies reply is parsed, so a cartridge missing from the reply does
// not keep an old level.
constexpr WORD LEVEL_UNKNOWN = 10101;

// Printer status codes in W[0].
constexpr SHORT CODE_FAULT = 999;
constexpr SHORT CODE_WARNING = 998;
constexpr SHORT CODE_RUNNING = 997;
constexpr SHORT CODE_SHUT_DOWN = 996;

// The status flags word.
constexpr DWORD FLAG_SHUT_DOWN = 1;
// TakeStatusFlags ranks a fault above a warning and a warning above a shutdown when several flags
// are set.
constexpr DWORD FLAG_RUNNING = 2;
constexpr DWORD FLAG_FAULT = 4;
constexpr DWORD FLAG_WARNING = 8;
constexpr DWORD FLAG_PRINTING = 16;

// The poll's commands; the printer may echo the current-job command as 3.
constexpr WORD COMMAND_STATUS = 1;
constexpr WORD COMMAND_COUNTERS = 2;
constexpr WORD COMMAND_CURRENT_JOB = 8;
// An echo of 3 makes TakeCurrentJob read a u16 length and narrow text instead of UTF-16.
constexpr WORD ECHO_CURRENT_JOB_NARROW = 3;
constexpr WORD COMMAND_FAULTS = 4097;
constexpr WORD COMMAND_SUPPLIES = 4101;
constexpr WORD COMMAND_VERSION = 4102;

// A poll request's payload: u16 0x5001, u32 10, u16 1, u16 command; a reply's: u16 0x5002, the echo
// at frame offset 18, the data length at 20 and the data from 22.
constexpr WORD REQUEST_TAG = 0x5001;
constexpr WORD REPLY_TAG = 0x5002;
constexpr size_t REPLY_TAG_AT = 10;
constexpr size_t REPLY_ECHO_AT = 18;
constexpr size_t REPLY_LENGTH_AT = 20;
constexpr size_t REPLY_DATA_AT = 22;

// The job stream.
constexpr size_t ANSWER_FRAME_LENGTH = 18;
constexpr size_t ANSWER_TAG_AT = 10;
constexpr size_t ANSWER_SIZE_AT = 12;
constexpr DWORD ANSWER_SIZE = 6;
// Measured from the first call that waited. The unsigned subtraction of tick counts stays right
// across a wrap of the counter.
constexpr DWORD HANDSHAKE_TIMEOUT_MS = 20000;
constexpr DWORD ANSWER_EMPTY_WRITE_LIMIT = 10;  // writes that take nothing before the answer fails
constexpr DWORD ANSWER_WRITE_PAUSE_MS = 10;
constexpr DWORD ITEM_LIST_CHANNEL = 4;
constexpr size_t LIST_PAYLOAD_SIZE_AT = 8;
constexpr size_t LIST_PAYLOAD_TEXT_AT = 12;
constexpr size_t LIST_TEXT_BEHIND = 16;
// The search for a frame start stops 11 bytes before the end, so the bytes at p + 10 and p + 11
// are always inside the data.
constexpr size_t LIST_BLOCK_SEARCH_TAIL = 11;
// Blocks after the first are recognised by a frame kind below this value.
constexpr BYTE LIST_BLOCK_KINDS_BELOW = 0x18;
constexpr BYTE ITEM_MARKER[] = {0x1B, '#', '#', 0x10};
// The names follow the 4-byte marker and its u16 length.
constexpr size_t ITEM_LIST_AT = 6;

// The names of each type, in the order their level words count down. A type not in the table gets
// an empty list, and the poll then skips parsing supplies.
const std::vector<std::wstring>& SupplyNames(DWORD dwBiDirType) {
  static const std::vector<std::wstring> NONE;
  static const struct {
    DWORD dwBiDirType;
    std::vector<std::wstring> vecNames;
  } SUPPLIES[] = {
      {BIDIR_TYPE_VJCLR, {L"Ink"}},
      {BIDIR_TYPE_VJTTO, {L"Ribbon"}},
      {BIDIR_TYPE_VJCIJ, {L"1-Makeup", L"2-Ink"}},
      {BIDIR_TYPE_VJLBL, {L"Ribbon", L"Labels"}},
      {BIDIR_TYPE_VJLASER, {L"Laser"}},
      {BIDIR_TYPE_VJCLRC, {L"Ink-Cartridge4", L"Ink-Cartridge3", L"Ink-Cartridge2", L"Ink-Cartridge1"}},
      {BIDIR_TYPE_VJSIM, {L"Makeup", L"Ink"}},
  };
  for (const auto& supply : SUPPLIES)
    if (supply.dwBiDirType == dwBiDirType) return supply.vecNames;
  return NONE;
}

// Five little-endian u16 fields. The 10 and the 0 form the u32 10, and a command of 4101 (0x1005)
// is sent as 0x05 0x10.
std::string PollRequest(WORD wCommand) {
  std::string strPayload(10, '\0');
  const WORD awFields[] = {REQUEST_TAG, 10, 0, 1, wCommand};
  for (size_t i = 0; i < 5; ++i) {
    strPayload[2 * i] = static_cast<char>(awFields[i] & 0xFF);
    strPayload[2 * i + 1] = static_cast<char>(awFields[i] >> 8);
  }
  return BuildClarityFrame(CLARITY_KIND_REQUEST, strPayload);
}

// The item-list request: u16 0x5032, u32 20, u16 7 and twelve bytes that ask for the whole list.
std::string ItemListRequest() {
  static constexpr BYTE PAYLOAD[] = {0x32, 0x50, 0x14, 0, 0, 0, 0x07, 0, 0, 0, 0, 0, 0x02, 0x80, 0, 0, 0, 0, 0, 0};
  // Sent on ITEM_LIST_CHANNEL, which is also the low word of the channel in each acknowledgement
  // of a list block.
  return BuildClarityFrame(CLARITY_KIND_REQUEST,
                           std::string_view(reinterpret_cast<const char*>(PAYLOAD), sizeof(PAYLOAD)),
                           ITEM_LIST_CHANNEL);
}

// The bytes of a u16-length text at the data's start, as many of them as arrived.
std::string LengthPrefixedText(const std::string& strData) {
  // The text is clipped to what arrived: a length of 300 in a 102-byte reply gives 100 bytes. Data
  // of 2 bytes or fewer give an empty text, and the callers then skip parsing.
  const size_t nLength = ClarityWord(strData, 0);
  if (strData.size() <= 2) return {};
  return strData.substr(2, std::min(nLength, strData.size() - 2));
}

WORD& Word(TPrinterStatus& status, size_t nSlot) { return CStatusBlockWriter::WideSlot(status, nSlot); }

// The status flags name a fault or a warning whose list has not come, or names none of that kind:
// the report carries one of an unknown item, never reading better than the flags.
void AddFlaggedStatus(TStatusResult& result, SHORT nStatus) {
  // For example, flags that reported 999 while the faults list added no error give UnknownError. A
  // warning flag adds UnknownWarning only while the overall status still reads OK.
  const EOveralllStatus eOverall = GetOverallStatus(result);
  if (nStatus == CODE_FAULT && eOverall != OVERALL_ERROR)
    result.AddStatus(UnknownError, FormatCodeText(nStatus));
  else if (nStatus == CODE_WARNING && eOverall == OVERALL_OK)
    result.AddStatus(UnknownWarning, FormatCodeText(nStatus));
}

// Pads single digits only: 5 gives "05", while a year such as 2024 stays as it is.
std::wstring TwoDigits(WORD wValue) {
  std::wstring strValue = std::to_wstring(wValue);
  return strValue.size() < 2 ? L"0" + strValue : strValue;
}

}  // namespace

TVJ_ClarityPrinterHandlerClass::TVJ_ClarityPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                               TPortContext* pContext)
    : TPortHandlerClassContainer(pPortState, pSystem, pContext) {
  // The base class holds the parser once SetParseHandler has it. The raw pointer only serves to
  // reach m_bSendItemData, for as long as the base keeps the parser.
  auto pParser = std::make_unique<TParseHandlerVJ_Clarity>();
  m_pClarityParser = pParser.get();
  SetParseHandler(std::move(pParser));
}

TVJ_ClarityPrinterHandlerClass::~TVJ_ClarityPrinterHandlerClass() = default;

CPortCommunicator& TVJ_ClarityPrinterHandlerClass::Communicator() {
  // Created on first use with a Clarity port reader bound to this handler, so any method may call
  // Communicator first.
  if (!m_pPortCommunicator)
    m_pPortCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CClarityPortReader(m_pSystem.get(), m_hPort, this), this);
  return *m_pPortCommunicator;
}

bool TVJ_ClarityPrinterHandlerClass::ExchangeUnderWay() {
  CPortCommunicator& communicator = Communicator();
  // SendRequest uses this to carry on an exchange that has started instead of starting it again.
  return communicator.Reader().IsArmed() && communicator.Writer().IsPending();
}

DWORD TVJ_ClarityPrinterHandlerClass::OnStartDocument() {
  m_nJobFailure = 0;
  m_nJobSendState = JOB_SEND_IDLE;
  m_nPollState = 0;
  m_bJobOk = 1;
  m_strPrinterItems.clear();
  m_bItemListComplete = 0;
  m_nItemListSize = 0;
  // ReceiveItemList raises it before use, so the first block received counts as 0.
  m_nItemBlockCounter = -1;
  // The item data of this job are checked anew: a 0 of an earlier job would drop them unchecked.
  m_pClarityParser->m_bSendItemData = 1;
  // Creates the communicator before the job's first frame or item list needs it.
  Communicator();
  return TPortHandlerClassContainer::OnStartDocument();
}

BOOL TVJ_ClarityPrinterHandlerClass::EndDocument() {
  // An exchange still under way is cut off, so the next poll sends a fresh request.
  if (m_pPortCommunicator && ExchangeUnderWay()) m_pPortCommunicator->Reset();
  // A poll the job's end asks for starts its chain afresh.
  m_nPollState = 0;
  return TPortHandlerClassContainer::EndDocument();
}

bool TVJ_ClarityPrinterHandlerClass::AbandonExchanges() {
  const bool bUnanswered = m_pPortCommunicator && m_pPortCommunicator->Abandon();
  // No half chain is left to the next status query, and no wait's start to the next job.
  m_nPollState = 0;
  m_dwHandshakeStart = NO_HANDSHAKE;
  return TPortHandlerClassContainer::AbandonExchanges() || bUnanswered;
}

// --- The status poll ---

DWORD TVJ_ClarityPrinterHandlerClass::GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context,
                                                           DWORD) {
  // Only the "status3" response type runs the full chain through the version and the counters.
  const int nMode = request.m_strResponseType == L"status3" ? POLL_FULL : POLL_STATUS;
  LogValue("m_dwBiDirType", static_cast<int>(GetId()));
  LogValue("dwBiDirType", static_cast<int>(request.m_dwBiDirType));
  Communicator();
  TPrinterStatus& status = *context.m_pStatus;
  DWORD dwFlags = 0, dwDone = 0;
  BYTE nStep = 1;
  // PollStep returns 1 both while waiting and after a step, so this loop spins until the chain
  // reports done or a step fails with 0.
  do {
    nStep = PollStep(dwFlags, status, dwDone, nMode, *context.m_pResult);
  } while (!dwDone && nStep == 1);
  // A failure stores the no-answer code in W[0] in place of the printer's status.
  if (nStep == 0) {
    context.m_pResult->m_eOperationState = OPERATION_NOT_ACCESSIBLE;
    Word(status, STATUS_WORD) = static_cast<WORD>(STATUS_CODE_NO_ANSWER);
  } else {
    // A reply came, so the status flags are checked against the fault and warning lists.
    AddFlaggedStatus(*context.m_pResult, static_cast<SHORT>(Word(status, STATUS_WORD)));
  }
  status.nStatusCode = static_cast<SHORT>(Word(status, STATUS_WORD));
  *context.m_pStatusWord = static_cast<DWORD>(status.nStatusCode);
  return nStep;
}

DWORD TVJ_ClarityPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  SetId(request.m_dwBiDirType);
  // The job's name up to its first '.', each character cut to its low byte.
  std::string strJobName;
  // For example, "Label.prn" gives "Label". The length is capped one byte short of the buffer, and
  // the zeroed buffer keeps the terminator.
  for (wchar_t ch : m_strDocumentName) {
    if (ch == L'.' || strJobName.size() >= sizeof(m_PrinterStatus.szJobName) - 1) break;
    strJobName += static_cast<char>(ch & 0xFF);
  }
  TPrinterStatus named = m_PrinterStatus;
  memset(named.szJobName, 0, sizeof(named.szJobName));
  memcpy(named.szJobName, strJobName.data(), strJobName.size());
  StoreJobFields(named);
  *context.m_pStatus = m_PrinterStatus;
  // Only the settings-record mode, with bit 2 of m_wSettingsFlags clear, polls the printer; every
  // other case returns 1 without an exchange.
  if (request.m_nMode != STATUS_MODE_SETTINGS_RECORD || (m_wSettingsFlags & 2)) return 1;

  // The chain goes one state per call: the check result says when it is done.
  DWORD& dwDone = *context.m_pCheckResult;
  dwDone = 0;
  DWORD dwFlags = 0;
  const DWORD nStateBefore = m_nPollState;
  // In POLL_JOB mode, Acknowledge ends the chain after the status when the printer runs or is shut
  // down. Otherwise it goes on to the faults and ends after their acknowledgement.
  const BYTE nStep = PollStep(dwFlags, *context.m_pStatus, dwDone, POLL_JOB, m_resultOfJobPoll);
  if (nStep == 0) {
    WriteNotReached(*context.m_pStatus);
    *context.m_pStatusWord = ACTIVITY_PRINTER_ERROR;
    SetJobStatusText(L"Printing failed - Not Accessible.");
    m_resultOfJobPoll.m_eOperationState = OPERATION_OFFLINE;
  }
  const SHORT nStatus = static_cast<SHORT>(Word(*context.m_pStatus, STATUS_WORD));
  // A fault at the end of the chain keeps the check from reporting done and reports a printer
  // error, unless the check only reports.
  if (dwDone && nStatus == CODE_FAULT && GetStatusCheckType() != STATUS_CHECK_REPORT_ONLY) {
    *context.m_pStatusWord = ACTIVITY_PRINTER_ERROR;
    dwDone = 0;
  }
  // A call whose reply is still awaited learnt nothing: the stored status keeps its result.
  if (nStep == 1 && m_nPollState == nStateBefore) return nStep;
  // The unknown-status entry goes into a copy, so m_resultOfJobPoll, which builds up across the
  // steps, does not gather one each call.
  TStatusResult checked = m_resultOfJobPoll;
  AddFlaggedStatus(checked, nStatus);
  KeepCheckedResult(checked);
  return nStep;
}

BYTE TVJ_ClarityPrinterHandlerClass::PollStep(DWORD& dwFlags, TPrinterStatus& status, DWORD& dwDone, int nMode,
                                              TStatusResult& result) {
  std::string strData;
  WORD wEcho = 0;
  BYTE nStep = 0;
  // The full chain runs 0 to 11 in order. Acknowledge may jump from 1 to 2 or 6, end at 1 or 7,
  // and otherwise moves to the next state.
  switch (m_nPollState) {
    case 0:
      result.Clear();
      result.m_ePrinterType = GetPrinterTypeFromBiDirType(static_cast<EBiDirType>(GetId()));
      nStep = SendRequest(strData, COMMAND_STATUS, 1, nullptr);
      if (!strData.empty()) TakeStatusFlags(strData, status, dwFlags, result);
      break;
    case 2:
      nStep = SendRequest(strData, COMMAND_SUPPLIES, 3, nullptr);
      // Only types with supply names have levels to parse; the cartridge type's words are preset
      // first.
      if (!strData.empty() && !SupplyNames(GetId()).empty()) {
        if (GetId() == BIDIR_TYPE_VJCLRC)
          for (size_t nSlot : CARTRIDGE_LEVEL_WORDS) Word(status, nSlot) = LEVEL_UNKNOWN;
        ParseClaritySupplies(FIRST_LEVEL_WORD, LengthPrefixedText(strData), status, SupplyNames(GetId()), result,
                             GetId());
      }
      break;
    case 4:
      nStep = SendRequest(strData, COMMAND_CURRENT_JOB, 5, &wEcho);
      if (!strData.empty()) TakeCurrentJob(strData, wEcho, status, result);
      break;
    case 6: {
      nStep = SendRequest(strData, COMMAND_FAULTS, 7, nullptr);
      const std::string strXml = LengthPrefixedText(strData);
      if (!strXml.empty()) ParseClarityFaults(*this, result, strXml, status);
      break;
    }
    case 8: {
      nStep = SendRequest(strData, COMMAND_VERSION, 9, nullptr);
      const std::string strXml = LengthPrefixedText(strData);
      if (!strXml.empty()) ParseClarityVersion(strXml, result);
      break;
    }
    case 10:
      nStep = SendRequest(strData, COMMAND_COUNTERS, 11, nullptr);
      if (!strData.empty()) TakeCounters(strData, result);
      break;
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 11: nStep = Acknowledge(m_nPollState, nMode, status, dwDone); break;
    // An unknown state gives 0, which the callers treat as no answer.
    default: break;
  }
  return nStep;
}

BYTE TVJ_ClarityPrinterHandlerClass::SendRequest(std::string& strData, WORD wCommand, DWORD dwNextState, WORD* pwEcho) {
  strData.clear();
  CPortCommunicator& communicator = Communicator();
  // A request is built and sent only when no exchange is under way; otherwise the pending one goes
  // on.
  if (!ExchangeUnderWay()) {
    communicator.Reset();
    const std::string strRequest = PollRequest(wCommand);
    communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
    CPortReader& reader = communicator.Reader();
    reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    reader.m_nExpectedState = CClarityPortReader::EXPECT_POLL_REPLY;
  }
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS: return 1;
    case COMM_SEND_FAILED:
    // A failed send or read restarts the chain at the status request.
    case COMM_READ_FAILED: m_nPollState = 0; return 0;
    case COMM_COMPLETE: {
      const std::string strFrame = communicator.GetResponse(true);
      const WORD wEcho = ClarityWord(strFrame, REPLY_ECHO_AT);
      // The reply counts only if its kind is not refused, its tag is 0x5002 and its echo matches
      // the command. For the current-job command, the narrow echo 3 also counts.
      const bool bAccepted =
          strFrame.size() > CLARITY_KIND_AT && !(static_cast<BYTE>(strFrame[CLARITY_KIND_AT]) & CLARITY_KIND_REFUSED) &&
          ClarityWord(strFrame, REPLY_TAG_AT) == REPLY_TAG &&
          (wEcho == wCommand || (wCommand == COMMAND_CURRENT_JOB && wEcho == ECHO_CURRENT_JOB_NARROW));
      // A refused reply gives 0 and leaves m_nPollState as it is.
      if (!bAccepted) return 0;
      if (pwEcho) *pwEcho = wEcho;
      // The data the length announces, as far as they arrived.
      if (strFrame.size() > REPLY_DATA_AT)
        strData = strFrame.substr(
            REPLY_DATA_AT, std::min<size_t>(ClarityWord(strFrame, REPLY_LENGTH_AT), strFrame.size() - REPLY_DATA_AT));
      m_nPollState = dwNextState;
      return 1;
    }
    default: return 0;
  }
}

BYTE TVJ_ClarityPrinterHandlerClass::Acknowledge(DWORD dwState, int nMode, TPrinterStatus& status, DWORD& dwDone) {
  CPortCommunicator& communicator = Communicator();
  // Each odd state answers the reply it read with an acknowledgement header, and resumes a write
  // that is still pending.
  if (!communicator.Writer().IsPending()) {
    communicator.Reset();
    const std::string strAck = ClarityHeaderFrame(CLARITY_KIND_ACK, 0);
    communicator.Writer().Init(strAck.data(), static_cast<DWORD>(strAck.size()));
  }
  switch (communicator.Send(nullptr)) {
    case COMM_IN_PROGRESS: return 1;
    case COMM_COMPLETE: break;
    case COMM_SEND_FAILED:
    case COMM_READ_FAILED: m_nPollState = 0; return 0;
    default: return 0;
  }
  auto Done = [&] {
    m_nPollState = 0;
    dwDone = 1;
  };
  const SHORT nStatus = static_cast<SHORT>(Word(status, STATUS_WORD));
  switch (dwState) {
    case 1:
      // Full and status polls go on to the supplies. A job poll ends at a running or shut-down
      // printer; otherwise it goes on to the faults.
      if (nMode > POLL_JOB) {
        m_nPollState = 2;
      } else if (nStatus == CODE_RUNNING) {
        SetJobStatusText(L"");
        Done();
      } else if (nStatus == CODE_SHUT_DOWN) {
        Done();
      } else {
        m_nPollState = 6;
      }
      break;
    case 7:
      // Only a full poll goes on to the version and the counters after the faults.
      if (nMode == POLL_FULL)
        m_nPollState = 8;
      else
        Done();
      break;
    case 11: Done(); break;
    default: m_nPollState = dwState + 1; break;
  }
  return 1;
}

void TVJ_ClarityPrinterHandlerClass::TakeStatusFlags(const std::string& strData, TPrinterStatus& status, DWORD& dwFlags,
                                                     TStatusResult& result) {
  result.m_eOperationState = OPERATION_ONLINE;
  // For example, flags 6 (running and fault) give 999 and stay online; flags 18 (running and
  // printing) give 997 and printing; flags 0 give 0 and offline.
  dwFlags = ClarityDword(strData, 0);
  WORD& wStatus = Word(status, STATUS_WORD);
  const bool bRunning = dwFlags & FLAG_RUNNING;
  if (dwFlags & (FLAG_FAULT | FLAG_WARNING | FLAG_SHUT_DOWN)) {
    wStatus = (dwFlags & FLAG_FAULT) ? CODE_FAULT : (dwFlags & FLAG_WARNING) ? CODE_WARNING : CODE_SHUT_DOWN;
    if (!bRunning) result.m_eOperationState = OPERATION_OFFLINE;
  } else if (bRunning) {
    wStatus = CODE_RUNNING;
  } else {
    wStatus = 0;
    result.m_eOperationState = OPERATION_OFFLINE;
  }
  if (dwFlags & FLAG_PRINTING) result.m_eOperationState = OPERATION_PRINTING;
  if (dwFlags & FLAG_SHUT_DOWN) result.AddStatusCode(Shutdown);
  status.nStatusCode = static_cast<SHORT>(wStatus);
}

void TVJ_ClarityPrinterHandlerClass::TakeCurrentJob(const std::string& strData, WORD wEcho, TPrinterStatus& status,
                                                    TStatusResult& result) {
  // Echo 8: a u32 byte length and UTF-16 text; otherwise a u16 length and narrow text.
  const bool bWide = wEcho == COMMAND_CURRENT_JOB;
  const size_t nTextAt = bWide ? 4 : 2;
  // The wide text's length counts bytes, 2 per character; an odd last byte is dropped.
  const uint64_t nLength = bWide ? ClarityDword(strData, 0) : ClarityWord(strData, 0);
  if (nLength == 0) {
    memset(status.szJobName, 0, sizeof(status.szJobName));
    return;
  }
  const size_t nHave = strData.size() > nTextAt ? strData.size() - nTextAt : 0;
  const size_t nText = static_cast<size_t>(std::min<uint64_t>(nLength, nHave));
  std::wstring strJob;
  if (bWide) {
    for (size_t i = 0; i + 1 < nText; i += 2) strJob += static_cast<wchar_t>(ClarityWord(strData, nTextAt + i));
  } else {
    for (size_t i = 0; i < nText; ++i) strJob += static_cast<wchar_t>(static_cast<BYTE>(strData[nTextAt + i]));
  }
  result.AddValue(CurrentJob, TParameterValue(strJob));
  WriteSelectedJobName(status, result);

  // Eight bytes behind the text: hour, minute, second, day, month, year, each a u16.
  const uint64_t nDateAt = nTextAt + nLength + 8;
  constexpr size_t DATE_WORDS = 6;
  if (nDateAt + 2 * DATE_WORDS > strData.size()) return;
  WORD awDate[DATE_WORDS];
  for (size_t i = 0; i < DATE_WORDS; ++i) awDate[i] = ClarityWord(strData, static_cast<size_t>(nDateAt) + 2 * i);
  // For example, the words 8, 7, 9, 5, 3, 2024 give "2024-03-05 08:07:09".
  const std::wstring strDate = std::to_wstring(awDate[5]) + L"-" + TwoDigits(awDate[4]) + L"-" + TwoDigits(awDate[3]) +
                               L" " + TwoDigits(awDate[0]) + L":" + TwoDigits(awDate[1]) + L":" + TwoDigits(awDate[2]);
  result.AddValue(JobSelectionDate, TParameterValue(TDateTimeText{strDate}));
}

void TVJ_ClarityPrinterHandlerClass::TakeCounters(const std::string& strData, TStatusResult& result) {
  const bool bSimulator = GetId() == BIDIR_TYPE_VJSIM;
  const struct {
    size_t nAt;
    size_t nWidth;
    EParameterID eParameter;
    EParameterUnit eUnit;
    bool bAll;
  } counters[] = {
      {0, 4, bSimulator ? BatchPrintCount : BatchProductCount, UNIT_NONE, true},
      {4, 4, TotalProductCount, UNIT_NONE, false},
      {8, 2, PrintThroughput, UNIT_PPM, true},
      {14, 2, PrintEfficiency, UNIT_NONE, false},
      {16, 2, LongtermPrintThroughput, UNIT_PPM, false},
      {18, 2, LongtermPrintEfficiency, UNIT_NONE, false},
  };
  for (const auto& counter : counters) {
    // The simulator reports only the counters marked bAll. Any counter beyond the reply is
    // skipped, so a 10-byte reply gives the first three.
    if ((bSimulator && !counter.bAll) || counter.nAt + counter.nWidth > strData.size()) continue;
    const DWORD dwValue = counter.nWidth == 4 ? ClarityDword(strData, counter.nAt) : ClarityWord(strData, counter.nAt);
    result.AddValue(counter.eParameter, TParameterValue(static_cast<int64_t>(dwValue), counter.eUnit));
  }
}

// --- The job stream ---

bool TVJ_ClarityPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten,
                                                   DWORD dwEmptyWriteLimit, DWORD dwPauseMs, TSharedProgress*) {
  // Each chunk sets the state anew, so a mark made for one chunk never carries over to the next.
  m_nJobSendState = JOB_SEND_IDLE;
  // A frame whose kind has bit 1 set asks the printer for an answer.
  if (cbData >= 2 && pData[0] == CLARITY_START && (pData[CLARITY_KIND_AT] & 0x02))
    m_nJobSendState = JOB_SEND_ANSWER_DUE;
  // The list is stored and reported as written but never sent. JOB_SEND_LIST_REQUESTED then starts
  // the check in CheckItemList, and the length is clipped to the chunk.
  if (cbData >= ITEM_LIST_AT && memcmp(pData, ITEM_MARKER, sizeof(ITEM_MARKER)) == 0) {
    // The job's item list is the monitor's, never the printer's.
    m_nJobSendState = JOB_SEND_LIST_REQUESTED;
    const size_t nLength = std::min<size_t>(
        ClarityWord(std::string_view(reinterpret_cast<const char*>(pData), cbData), 4), cbData - ITEM_LIST_AT);
    m_strItemList.assign(reinterpret_cast<const char*>(pData) + ITEM_LIST_AT, nLength);
    *pcbWritten = cbData;
    return true;
  }
  if (m_nJobFailure == JOB_FAILED) {
    *pcbWritten = cbData;  // the printer refused the job: the rest of it is dropped
    return true;
  }
  return TPortHandlerClassContainer::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, nullptr);
}

DWORD TVJ_ClarityPrinterHandlerClass::OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD, DWORD* pdwResult,
                                                     DWORD* pdwHandled) {
  *pdwHandled = 1;
  switch (dwFunction) {
    case FUNCTION_DRIVER_RECORD:
      // Other driver records are taken as handled without any action here.
      if (dwParameter == 1) *pdwHandled = 0;  // the settings record is the core's
      return 1;
    case TFrames::FUNCTION_ITEM_LIST: return CheckItemList(pdwResult);
    case TFrames::FUNCTION_FRAME:
      // The frames of a refused job are dropped: the printer has nothing to answer.
      if (m_nJobFailure == JOB_FAILED || m_nJobSendState > JOB_SEND_ANSWER_DUE ||
          (dwParameter == TFrames::COMMAND_FRAME && m_nJobSendState != JOB_SEND_IDLE))
        return 1;
      return AwaitPrinterFrames(dwParameter, pdwResult);
    default: return 1;
  }
}

// Each call reads as far as the port allows and returns with *pdwResult 0 while still waiting, so
// the parser calls again.
DWORD TVJ_ClarityPrinterHandlerClass::AwaitPrinterFrames(DWORD, DWORD* pdwResult) {
  CPortCommunicator& communicator = Communicator();
  CPortReader& reader = communicator.Reader();
  // The reader is armed once per wait and keeps its expected state across calls.
  if (!reader.IsArmed()) {
    reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    reader.m_nExpectedState =
        m_nJobSendState == JOB_SEND_ANSWER_DUE ? CClarityPortReader::EXPECT_ANSWER : CClarityPortReader::EXPECT_ANY;
  }
  // A wait for any frame takes one reply; a wait for the answer goes on until it came.
  const int nExpected = reader.m_nExpectedState;
  const bool bOneReply = nExpected != CClarityPortReader::EXPECT_ANSWER;
  if (m_dwHandshakeStart == NO_HANDSHAKE) m_dwHandshakeStart = m_pSystem->GetTickCount();
  DWORD dwReturn = 1;
  for (;;) {
    switch (communicator.Read()) {
      case COMM_IN_PROGRESS: *pdwResult = 0; return dwReturn;
      case COMM_COMPLETE: {
        m_dwHandshakeStart = NO_HANDSHAKE;
        const std::string strBytes = communicator.GetResponse(false);
        bool bEnded = false;
        if (!strBytes.empty()) {
          *pdwResult = 1;
          const BYTE* pBytes = reinterpret_cast<const BYTE*>(strBytes.data());
          size_t nFrom = 0, nAt = 0, nLength = 0;
          // At least a header's bytes must remain for a frame to be found. A zero length would
          // find the same frame for ever, so it ends the loop.
          while (strBytes.size() - nFrom >= CLARITY_HEADER_SIZE &&
                 CClarityPortReader::FindFrame(pBytes, nFrom, strBytes.size(), nAt, nLength)) {
            const BYTE byKind = pBytes[nAt + CLARITY_KIND_AT];
            const std::string_view frame(strBytes.data() + nAt, nLength);
            // Frames in which the printer asks for an answer are answered at once, while the wait
            // goes on.
            if (byKind == CLARITY_KIND_ASKS_ANSWER) AnswerPrinterFrame(strBytes, nAt);
            if (byKind & CLARITY_KIND_REFUSED) {
              FailJob(L"Printing failed");
              dwReturn = 0;
            }
            if (nLength == ANSWER_FRAME_LENGTH && (byKind & CLARITY_KIND_LOW_BITS) == CLARITY_KIND_LOW_BITS &&
                ClarityWord(frame, ANSWER_TAG_AT) == 0 && ClarityDword(frame, ANSWER_SIZE_AT) == ANSWER_SIZE)
              bEnded = true;
            if (nLength == 0) break;
            nFrom = nAt + nLength;
          }
        }
        // Waits for any frame end after one reply. A wait for the answer re-arms the reader and
        // reads again within the same call.
        if (bEnded || bOneReply) return dwReturn;
        reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
        reader.m_nExpectedState = nExpected;
        break;
      }
      default:
        *pdwResult = 0;
        // After 20 s without a reply the job fails. A failed job reports 1, so the parser moves on
        // and the rest of the job is dropped.
        if (m_dwHandshakeStart != NO_HANDSHAKE && m_pSystem->GetTickCount() - m_dwHandshakeStart > HANDSHAKE_TIMEOUT_MS)
          FailJob(L"Printing failed - Not Accessible.");
        if (m_nJobFailure == JOB_FAILED) {
          m_dwHandshakeStart = NO_HANDSHAKE;
          *pdwResult = 1;
        }
        return dwReturn;
    }
  }
}

// The answer to a printer's 'C' frame carries the two bytes of its channel field.
void TVJ_ClarityPrinterHandlerClass::AnswerPrinterFrame(const std::string& strBytes, size_t nAt) {
  // The channel's two bytes are read little-endian from the frame.
  const DWORD dwChannel = static_cast<BYTE>(strBytes[nAt + CLARITY_CHANNEL_AT]) |
                          (static_cast<DWORD>(static_cast<BYTE>(strBytes[nAt + CLARITY_CHANNEL_AT + 1])) << 8);
  std::string strAnswer = ClarityHeaderFrame(CLARITY_KIND_ANSWER, dwChannel);
  DWORD cbWritten = 0;
  // Written as job data are (in packets where the printer takes them so), past the job's own state.
  if (!TPortHandlerClassContainer::SendToPrinter(reinterpret_cast<LPBYTE>(strAnswer.data()),
                                                 static_cast<DWORD>(strAnswer.size()), &cbWritten,
                                                 ANSWER_EMPTY_WRITE_LIMIT, ANSWER_WRITE_PAUSE_MS, nullptr)) {
    LogValue("pfnWritePort - Error ID:", static_cast<int>(GetLastError()));
    SetLastError(ERROR_WRITE_FAULT);
  }
}

// Once m_nJobFailure is JOB_FAILED, SendToPrinter drops the rest of the job and OnCallFunction
// skips its frames.
void TVJ_ClarityPrinterHandlerClass::FailJob(const wchar_t* pszText) {
  m_bJobOk = 0;
  SetJobStatusText(pszText);
  m_nJobFailure = JOB_FAILED;
}

// Takes one step per call: request, receive a block, acknowledge it (back to receiving while more
// are due), then compare. *pdwResult 1 lets the job go on. A failed exchange gives 1 and returns
// 0, leaving m_bSendItemData at the 1 set at the job's start.
DWORD TVJ_ClarityPrinterHandlerClass::CheckItemList(DWORD* pdwResult) {
  *pdwResult = 0;
  // Without names there is nothing to ask the printer: the job goes on.
  if (m_strItemList.empty()) {
    *pdwResult = 1;
    return 1;
  }
  bool bReturn = true;
  switch (m_nJobSendState) {
    case JOB_SEND_LIST_REQUESTED: {
      // A list completed earlier in the same job is compared without asking again.
      if (m_bItemListComplete) {
        m_nJobSendState = JOB_SEND_LIST_COMPARING;
        break;
      }
      CPortCommunicator& communicator = Communicator();
      if (!communicator.Writer().IsPending()) {
        communicator.Reset();
        const std::string strRequest = ItemListRequest();
        communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
      }
      switch (communicator.Send(nullptr)) {
        case COMM_COMPLETE: m_nJobSendState = JOB_SEND_LIST_RECEIVING; break;
        case COMM_IN_PROGRESS: break;
        default:
          *pdwResult = 1;
          bReturn = false;
          break;
      }
      break;
    }
    case JOB_SEND_LIST_RECEIVING: {
      std::wstring strText;
      ReceiveItemList(strText, pdwResult, bReturn);
      // ReceiveItemList starts from the stored text and appends each block to it.
      m_strPrinterItems = strText;
      break;
    }
    case JOB_SEND_LIST_ACKNOWLEDGING: AcknowledgeItemBlock(pdwResult, bReturn); break;
    case JOB_SEND_LIST_COMPARING: CompareItemLists(pdwResult); break;
    default: break;
  }
  return bReturn ? 1 : 0;
}

void TVJ_ClarityPrinterHandlerClass::ReceiveItemList(std::wstring& strText, DWORD* pdwResult, bool& bReturn) {
  bReturn = true;
  strText = m_strPrinterItems;
  if (m_bItemListComplete) {
    m_nJobSendState = JOB_SEND_LIST_COMPARING;
    return;
  }
  CPortCommunicator& communicator = Communicator();
  CPortReader& reader = communicator.Reader();
  // A block may come in several reads: the reader is armed once per block.
  if (!reader.IsArmed()) {
    // The reader takes a frame starting with either marker and reads its u16 length from the
    // frame's length field.
    static constexpr BYTE FIRST_MARKER[] = {CLARITY_START, 0x13};
    static constexpr BYTE SECOND_MARKER[] = {CLARITY_START, 0x11};
    reader.SetResponseMarkers(FIRST_MARKER, sizeof(FIRST_MARKER), SECOND_MARKER, sizeof(SECOND_MARKER),
                              FRAME_LENGTH_FIELD_ANY);
    reader.m_dwLengthOffset = static_cast<int>(CLARITY_LENGTH_AT);
    reader.m_dwLengthSize = 2;
    reader.m_dwHeaderLength = 0;
  }
  *pdwResult = 0;
  switch (communicator.Read()) {
    case COMM_IN_PROGRESS: return;
    case COMM_COMPLETE: break;
    default:
      *pdwResult = 1;
      bReturn = false;
      return;
  }
  m_nJobSendState = JOB_SEND_LIST_ACKNOWLEDGING;
  const std::string strBytes = communicator.GetResponse(false);
  const size_t nLimit = strBytes.size() > LIST_BLOCK_SEARCH_TAIL ? strBytes.size() - LIST_BLOCK_SEARCH_TAIL : 0;
  auto Byte = [&](size_t nAt) { return static_cast<BYTE>(strBytes[nAt]); };
  const bool bFirst = m_nItemListSize == 0;
  size_t p = 0;
  for (; p < nLimit; ++p) {
    if (Byte(p) != CLARITY_START) continue;
    // The first block must be a frame of kind 0x11 or 0x13 with 0x04 0x50 at offset 10. Later
    // blocks only need a kind below 0x18.
    if (bFirst ? (Byte(p + 1) == 0x11 || Byte(p + 1) == 0x13) && Byte(p + 10) == 0x04 && Byte(p + 11) == 0x50
               : Byte(p + 1) < LIST_BLOCK_KINDS_BELOW)
      break;
  }
  // No block was found, so nothing is counted and the next call reads again.
  if (p >= nLimit) {
    m_nJobSendState = JOB_SEND_LIST_RECEIVING;  // wait for the block again
    return;
  }
  const std::string_view payload = std::string_view(strBytes).substr(p + CLARITY_HEADER_SIZE);
  size_t nTextAt = 0;
  if (bFirst) {
    // Only the first block carries the list's byte size, stored minus 2, and the offset of its
    // text.
    nTextAt = ClarityWord(payload, LIST_PAYLOAD_TEXT_AT) + LIST_TEXT_BEHIND;
    const DWORD dwSize = ClarityDword(payload, LIST_PAYLOAD_SIZE_AT);
    m_nItemListSize = dwSize > 2 ? dwSize - 2 : 0;
  }
  // UTF-16 characters up to a 0 or the end of the payload.
  for (size_t i = nTextAt; i + 1 < payload.size(); i += 2) {
    const wchar_t ch = static_cast<wchar_t>(ClarityWord(payload, i));
    if (ch == 0) break;
    strText += ch;
  }
  if (!strText.empty()) strText.pop_back();
  // The block number is sent in the high word of the acknowledgement's channel.
  ++m_nItemBlockCounter;
}

void TVJ_ClarityPrinterHandlerClass::AcknowledgeItemBlock(DWORD* pdwResult, bool& bReturn) {
  bReturn = true;
  // For example, a list of 200 bytes with 60 characters received gives 120 < 200, so an ack-more
  // is sent and another block is awaited.
  const bool bMoreDue = 2 * static_cast<uint64_t>(m_strPrinterItems.size()) < m_nItemListSize;
  CPortCommunicator& communicator = Communicator();
  if (!communicator.Writer().IsPending()) {
    communicator.Reset();
    // For example, block 1 gives the channel 0x00010004.
    const DWORD dwChannel = ITEM_LIST_CHANNEL | (static_cast<DWORD>(m_nItemBlockCounter & 0xFFFF) << 16);
    const std::string strAck = ClarityHeaderFrame(bMoreDue ? CLARITY_KIND_ACK_MORE : CLARITY_KIND_ACK, dwChannel);
    communicator.Writer().Init(strAck.data(), static_cast<DWORD>(strAck.size()));
  }
  *pdwResult = 0;
  switch (communicator.Send(nullptr)) {
    case COMM_IN_PROGRESS: break;
    case COMM_COMPLETE:
      m_nJobSendState = bMoreDue ? JOB_SEND_LIST_RECEIVING : JOB_SEND_LIST_COMPARING;
      m_bItemListComplete = bMoreDue ? 0 : 1;
      break;
    default:
      *pdwResult = 1;
      bReturn = false;
      break;
  }
}

// The item data are sent unless the printer lists every item the job names (the job's names in
// lower case; the printer's list as it is).
void TVJ_ClarityPrinterHandlerClass::CompareItemLists(DWORD* pdwResult) {
  // The data are kept out of the job unless some name is missing. A name is found even as part of
  // a longer printer name: "logo" counts as present within "logo2".
  m_pClarityParser->m_bSendItemData = 0;
  size_t nStart = 0;
  while (nStart <= m_strItemList.size()) {
    // Names are split at '|'. Empty names, such as those from "a||b" or a trailing '|', are
    // skipped. The loop ends once nStart passes the end.
    const size_t nEnd = std::min(m_strItemList.find('|', nStart), m_strItemList.size());
    std::wstring strName;
    for (size_t i = nStart; i < nEnd; ++i)
      strName += static_cast<wchar_t>(static_cast<BYTE>(std::tolower(static_cast<BYTE>(m_strItemList[i]))));
    if (!strName.empty() && m_strPrinterItems.find(strName) == std::wstring::npos)
      m_pClarityParser->m_bSendItemData = 1;
    nStart = nEnd + 1;
  }
  *pdwResult = 1;
}
