/*
 * Runs one print job on a coder as a state machine. SendToPrinter calls Step once for each block
 * the spooler offers, and Step dispatches on m_dwState. A state queues one request, arms the
 * reader's framing, and moves on only when the exchange completes; an unfinished exchange is
 * continued on the next call. A job first reads the printer status, which PollStatus gathers over
 * four requests. It then selects a stored message, stores or updates one, or sends recall data.
 * The slot of each message name is cached per store in a registry table, which is loaded at job
 * start, rebuilt from the printer when a name is missing, and saved at job end.
 */
#include "TDominoAPrinterHandlerClass.h"

#include "BiDirType.h"
#include "DominoAPrinterTexts.h"
#include "ParseHandler.h"
#include "PortContext.h"
#include "System.h"
#include "TParseHandler_DominoA.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <vector>

namespace {

// Requests; the store number and a big-endian index follow where a state adds them.
const std::string POLL_REQUESTS[] = {{"\x04\x01\x00\x9A", 4}, {"\x04\x01\x00\xC7", 4}, {"\x04\x01\x00\xC8", 4},
                                     {"\x04\x01\x01\xD0", 4}};
// The expected reply length of each poll step, indexed like POLL_REQUESTS. Step 0 reads a word at
// byte 6, so its reply needs 8 bytes; the other steps read a word at byte 4, so theirs need 6.
const DWORD POLL_REPLY_LENGTHS[] = {8, 6, 6, 6};
constexpr char COUNT_REQUEST[] = "\x04\x01\x00\xBC";
constexpr char EXISTS_REQUEST[] = "\x04\x01\x00\xB9";
constexpr char NAME_REQUEST[] = "\x04\x01\x00\x96";
constexpr char CONTENT_REQUEST[] = "\x07\x01\x00\x2F";
constexpr char FREE_SLOT_REQUEST[] = "\x07\x01\x00\x3C";
const std::string COUNT_REPLY{"\x05\x01\x00\xBC", 4};
const std::string SELECT_REPLY{"\x09\x01\x00\x14", 4};
const std::string ADD_REPLY{"\x08\x01\x00\x3B", 4};
const std::string UPDATE_REPLY{"\x09\x01\x00\x3A\x05", 5};
const std::string RECALL_REPLY{"\x09\x01\x02\x36", 4};
// A spooler block equal to these six bytes ends the recall data; it is never sent to the printer.
const std::string RECALL_END{"\x1B\x23\x23\x30\x00\x00", 6};
const std::string STORE_COMMAND = "!COMMAND!";
// StepStoreInsert reports only these 15 bytes as written, so the message bytes after them reach
// DOMINO_STATE_SEND_DATA on the next call.
constexpr DWORD STORE_HEADER_LENGTH = 15;  // "!COMMAND!", the length, x and the slot byte
// Byte 4 of the select reply must hold this value for the select to count as done.
constexpr BYTE SELECTED = 5;
constexpr BYTE ACK = 0x06;
constexpr BYTE NAK = 0x15;

constexpr const wchar_t* TABLE_KEY_ROOT = L"SOFTWARE\\Dastrel\\VornDrivers\\DominoA\\";
constexpr REGSAM KEY_READ_ACCESS = 0x20019;
constexpr DWORD MAX_NAME_CHARACTERS = DOMINOA_NAME_LENGTH - 2;  // 126
constexpr DWORD MAX_FETCHED_CHARACTERS = DOMINOA_NAME_LENGTH - 1;  // 127
constexpr LONG NO_STATUS = 2001;  // the coder's "No status": a job goes on
constexpr WORD LEVEL_UNKNOWN = 32700;  // level words: 32701 to 32704 for the values 0 to 3

// Job mode bits.
constexpr DWORD MODE_SELECT_AFTER_CHECK = 1;
constexpr DWORD MODE_FREE_SLOT = 2;
constexpr DWORD MODE_RECALL = 4;
constexpr DWORD MODE_SELECT = 8;
constexpr DWORD MODE_SELECT_AFTER_STORE = 32;
constexpr DWORD MODE_ADDED = 64;
constexpr DWORD MODE_UPDATED = 128;
// Outside the 1 to 4 that OnCallFunction stores as they come, so a recall command never collides
// with them.
constexpr DWORD PENDING_RECALL = 5;

// Reads two bytes big-endian: 01 2C gives 300. The caller must keep nOffset + 1 inside the data.
WORD Word(std::string_view bytes, size_t nOffset) {
  return static_cast<WORD>((BYTE(bytes[nOffset]) << 8) | BYTE(bytes[nOffset + 1]));
}

// Three digits at least: index 7 gives "007.lbl" and index 1234 gives "1234.lbl".
std::wstring DefaultMessageName(DWORD dwIndex) {
  wchar_t szName[16];
  swprintf(szName, std::size(szName), L"%03u.lbl", dwIndex);
  return szName;
}

}  // namespace

// Searches the DOMINOA_STATES list. An unknown state gives an empty string rather than null, so
// StateNameText can always read the result.
const char* DominoAStateName(DWORD dwState) {
  for (const auto& [nValue, pszName] : {DOMINOA_STATES(STATE_NAME)})
    if (static_cast<DWORD>(nValue) == dwState) return pszName;
  return "";
}

// Drops characters that are forbidden in file names, cuts the result to 126 characters, then drops
// everything from the last dot on. "C:\jobs\lab.el.txt" becomes "Cjobslab.el". The cut comes
// before the dot search, so an extension lying past 126 characters is not removed.
std::wstring MakeMessageName(const std::wstring& strDocumentName) {
  std::wstring strName;
  for (wchar_t ch : strDocumentName)
    if (!wcschr(L"\\/%:*?\"<>|", ch)) strName += ch;
  strName.resize(std::min<size_t>(strName.size(), MAX_NAME_CHARACTERS));
  const size_t nDot = strName.rfind(L'.');
  if (nDot != std::wstring::npos) strName.resize(nDot);
  return strName;
}

// Accepts only a content reply longer than 12 bytes that starts with 08 01 00 2F. It reads
// little-endian two-byte characters from byte 12 until a zero character or 126 characters. An odd
// last byte is taken as a low byte alone. On false, strText is left as it was.
bool GetMessageText(std::string_view reply, std::wstring& strText) {
  constexpr size_t TEXT_OFFSET = 12;
  if (reply.size() <= TEXT_OFFSET || reply.substr(0, 4) != std::string_view("\x08\x01\x00\x2F", 4)) return false;
  strText.clear();
  for (size_t i = TEXT_OFFSET; i < reply.size() && strText.size() < MAX_NAME_CHARACTERS; i += 2) {
    const wchar_t ch = static_cast<wchar_t>(BYTE(reply[i]) | (i + 1 < reply.size() ? BYTE(reply[i + 1]) << 8 : 0));
    if (ch == 0) break;
    strText += ch;
  }
  return true;
}

// The length word at byte 4 is capped at 127. Reading stops early when a character's second byte
// has not arrived. With bLowBytes, only the second byte of each pair is kept, giving values from 0
// to 255; otherwise each pair is read as a big-endian word. A reply shorter than 6 bytes gives an
// empty name.
std::wstring NameFromReply(std::string_view reply, bool bLowBytes) {
  constexpr size_t NAME_OFFSET = 6;
  std::wstring strName;
  if (reply.size() < NAME_OFFSET) return strName;
  const DWORD dwLength = std::min<DWORD>(Word(reply, 4), MAX_FETCHED_CHARACTERS);
  for (DWORD i = 0; i < dwLength && NAME_OFFSET + 2 * i + 1 < reply.size(); ++i)
    strName += static_cast<wchar_t>(bLowBytes ? BYTE(reply[NAME_OFFSET + 2 * i + 1]) : Word(reply, NAME_OFFSET + 2 * i));
  return strName;
}

// m_nMessageType is 9 for the duo model and 8 otherwise; both store requests send it after the
// store or slot bytes. Because SetSkipStartDocPort is set, StepStart opens the raw port document
// itself.
TDominoAPrinterHandlerClass::TDominoAPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext,
                                                         DWORD bExtended, DWORD bDuo)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone),
      m_nMessageType(bDuo ? 9 : 8),
      m_bExtended(bExtended) {
  SetParseHandler(std::make_unique<TParseHandler_DominoA>());
  SetSkipStartDocPort(1);
}

CPortReader* TDominoAPrinterHandlerClass::CreatePortReader() {
  // Reader() casts the communicator's reader back to this type, so the reader must come from here.
  auto* pReader = new CDominoAPortReader(m_pSystem.get(), m_hPort, this);
  pReader->m_nTimeout = READ_TIMEOUT_MS;
  return pReader;
}

CDominoAPortReader& TDominoAPrinterHandlerClass::Reader() {
  return static_cast<CDominoAPortReader&>(Communicator().Reader());
}

// --- Documents on the lower port monitor ---

BOOL TDominoAPrinterHandlerClass::StartPortDocument(const std::wstring& strName, bool bRaw) {
  // DOC_INFO_2W takes non-const strings, so the name is copied into a buffer it may point at.
  std::wstring strDocName = strName;
  // Level 2 document info: the document name, no output file, "RAW" or the default datatype, mode
  // 0, and this job's id.
  DOC_INFO_2W info{strDocName.data(), nullptr, bRaw ? const_cast<LPWSTR>(L"RAW") : nullptr, 0, m_dwJobId};
  const BOOL bStarted = m_pSystem->StartDocPort(m_hPort, const_cast<LPWSTR>(GetPrinterName()), m_dwJobId, 2,
                                                reinterpret_cast<LPBYTE>(&info));
  // Only a started document is counted and flagged open; the recall and poll paths test
  // m_bPortDocOpen before they close or reopen.
  if (bStarted) {
    CountOpenDocument(true);
    m_bPortDocOpen = 1;
  }
  return bStarted;
}

BOOL TDominoAPrinterHandlerClass::EndPortDocument() {
  const BOOL bEnded = m_pSystem->EndDocPort(m_hPort);
  if (bEnded) m_bPortDocOpen = 0;
  CountOpenDocument(false);
  return bEnded;
}

// --- The status poll ---

void TDominoAPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  // Every poll reply echoes its request with the first byte raised from 04 to 05. For example,
  // step 1 sends 04 01 00 C7 and waits for 05 01 00 C7 and 6 bytes in all.
  const std::string& strRequest = POLL_REQUESTS[m_dwPollStep];
  communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
  std::string strReply = strRequest;
  strReply[0] = 0x05;
  communicator.Reader().SetResponsePattern(strReply.data(), 4, nullptr, 0, POLL_REPLY_LENGTHS[m_dwPollStep]);
}

// Each call advances one exchange. It returns 1 while waiting or after a reply and 0 on failure,
// and sets dwDone after the fourth step. The steps read, in order: the printer state word, two
// levels into awLevels[7] and awLevels[6], and the fault number.
DWORD TDominoAPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  std::string strReply;
  switch (StepExchange(pStatus, strReply, EStepReport::Quiet)) {
    case EExchangeStep::Waiting: return 1;
    case EExchangeStep::Failed:
      // The next poll asks from the printer state on, never from the middle of an old one.
      m_dwPollStep = 0;
      return 0;
    case EExchangeStep::Reply: break;
  }
  // Values 0 to 3 map to 32701 to 32704, so 2 gives 32703; any other value, such as 7, gives
  // LEVEL_UNKNOWN.
  auto Level = [&](WORD wValue) { return static_cast<WORD>(wValue <= 3 ? LEVEL_UNKNOWN + 1 + wValue : LEVEL_UNKNOWN); };
  switch (m_dwPollStep) {
    case 0: {
      const WORD wState = Word(strReply, 6);
      pStatus->anNativeCodes[0] = static_cast<SHORT>(wState);
      // A code that SetStatus pushed into slot 2 moves up to slot 1 once the printer state
      // replaces slot 0.
      if (pStatus->anNativeCodes[2] != 0) {
        pStatus->anNativeCodes[1] = pStatus->anNativeCodes[2];
        pStatus->anNativeCodes[2] = 0;
      }
      pStatus->nStatusCode = wState;
      m_dwPollStep = 1;
      break;
    }
    case 1:
      pStatus->awLevels[7] = Level(Word(strReply, 4));
      m_dwPollStep = 2;
      break;
    case 2:
      pStatus->awLevels[6] = Level(Word(strReply, 4));
      m_dwPollStep = 3;
      break;
    default:
      // The fault number lands in slot 1, where StepCheckForStatus looks up its text for state
      // 2019. The codes after it and the first three levels are cleared.
      pStatus->anNativeCodes[1] = static_cast<SHORT>(Word(strReply, 4));
      std::fill(std::begin(pStatus->anNativeCodes) + 2, std::end(pStatus->anNativeCodes), SHORT(0));
      std::fill(pStatus->awLevels, pStatus->awLevels + 3, WORD(0));
      dwDone = 1;
      m_dwPollStep = 0;
      break;
  }
  return 1;
}

// Within POLL_INTERVAL_MS of the last poll, the stored status is returned without asking the
// printer. Otherwise the four poll steps run inside a raw port document named after the message.
// The result is 1 only when the whole cycle finished.
DWORD TDominoAPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                        DWORD dwBiDirType, DWORD) {
  LogValue("m_dwBiDirType", static_cast<int>(GetId()));
  LogValue("dwBiDirType", static_cast<int>(dwBiDirType));
  const DWORD dwNow = m_pSystem->GetTickCount();
  // Unsigned subtraction survives the tick counter wrapping: a last tick of 0xFFFFFF00 and a
  // current tick of 0x100 give 0x200.
  if (m_bPolled && dwNow - m_dwLastPollTick <= POLL_INTERVAL_MS) {
    *pStatus = m_PrinterStatus;
    *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
    return 0;
  }
  // The time is taken before polling, so a poll that fails is not tried again within the interval
  // either.
  m_bPolled = true;
  m_dwLastPollTick = dwNow;
  auto NotReached = [&] {
    WriteNotReached(*pStatus);
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  };
  if (dwBiDirType != BIDIR_TYPE_DOMA) return NotReached();
  Reader().m_nTimeout = READ_TIMEOUT_MS;
  m_pSystem->Sleep(300);
  if (!StartPortDocument(m_strMessageName, true)) return NotReached();
  m_pSystem->Sleep(300);
  DWORD dwDone = 0;
  for (;;) {
    // Taken before the call, because a failing PollStatus resets m_dwPollStep to 0.
    const DWORD dwStep = m_dwPollStep;
    if (!PollStatus(pStatus, nullptr, dwDone)) {
      // The printer state was not read: the printer counts as not reached.
      if (dwStep == 0) WriteNotReached(*pStatus);
      break;
    }
    if (dwDone) break;
  }
  m_pSystem->Sleep(300);
  EndPortDocument();
  m_pSystem->Sleep(300);
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwDone;
}

DWORD TDominoAPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD*, BYTE, DWORD*) {
  *pStatus = m_PrinterStatus;
  return 1;
}

DWORD TDominoAPrinterHandlerClass::OnCallFunction(DWORD, DWORD dwParameter, DWORD, DWORD*, DWORD* pdwHandled) {
  *pdwHandled = 0;
  // Parameters 1 to 4 are stored as they come, and the recall command is stored as PENDING_RECALL.
  // Any other parameter leaves the pending command unchanged.
  if (dwParameter >= 1 && dwParameter <= 4) m_dwPendingCommand = dwParameter;
  if (dwParameter == TParseHandler_DominoA::COMMAND_RECALL) m_dwPendingCommand = PENDING_RECALL;
  return 1;
}

// --- The job ---

DWORD TDominoAPrinterHandlerClass::OnStartDocument() {
  // Each job starts from a clean state. m_bRecallSent starts at 1 so that a select job first
  // closes the raw document that StepStart opened before it opens the recall document.
  m_dwPendingCommand = 0;
  m_bNameFound = 0;
  m_bPortDocOpen = 0;
  m_bRecallSent = 1;
  m_dwJobFlags = 0;
  m_dwState = DOMINO_STATE_START;
  m_dwPollStep = 0;
  Reader().m_nTimeout = READ_TIMEOUT_MS;
  return TDirectQueryHandlerClass::OnStartDocument();
}

BOOL TDominoAPrinterHandlerClass::EndDocument() {
  // Saved at the end of every job, so the next job's LoadNameTable sees the slots learnt in this
  // one.
  SaveNameTable();
  m_dwState = DOMINO_STATE_IDLE;
  m_dwPollStep = 0;
  return TDirectQueryHandlerClass::EndDocument();
}

bool TDominoAPrinterHandlerClass::AbandonExchanges() {
  // Phase 3 keeps StepCheckForStatus from writing "Printing" after the exchanges are given up.
  m_dwJobStatusPhase = 3;
  return TDirectQueryHandlerClass::AbandonExchanges();
}

// Writes the text, then records the code in slot 0. When slot 2 is free and slot 0 holds a code
// below 32000, the codes shift up first. Codes {2001, 0, 0} with 32761 become {32761, 2001, 0}. A
// further 32765 only replaces slot 0, giving {32765, 2001, 0}.
void TDominoAPrinterHandlerClass::SetStatus(LONG nCode, const wchar_t* pszFormat, ...) {
  wchar_t szText[1024];
  va_list args;
  va_start(args, pszFormat);
  vswprintf(szText, std::size(szText), pszFormat, args);
  va_end(args);
  SetJobStatusText(szText);
  TPrinterStatus status = m_PrinterStatus;
  SHORT* anCodes = status.anNativeCodes;
  if (anCodes[2] == 0 && anCodes[0] < 32000) {
    anCodes[2] = anCodes[1];
    anCodes[1] = anCodes[0];
  }
  anCodes[0] = static_cast<SHORT>(nCode);
  status.nStatusCode = nCode;
  StoreStatus(status, nullptr);
}

std::wstring TDominoAPrinterHandlerClass::StateNameText() const {
  // Each narrow character is widened on its own. m_pszStateName is set by SendToPrinter before any
  // state runs.
  return std::wstring(m_pszStateName, m_pszStateName + strlen(m_pszStateName));
}

// A send or read failure sets an error status naming the state and moves to the error state. Any
// other result is returned unchanged, so a caller that sees no COMM_COMPLETE just returns and the
// exchange goes on at the next call.
DWORD TDominoAPrinterHandlerClass::ExchangeOrFail() {
  const DWORD dwResult = Communicator().SendRead();
  const std::wstring strState = StateNameText();
  if (dwResult == COMM_SEND_FAILED) SetStatus(32761, L"Error - %ls : Error writing to port.", strState.c_str());
  if (dwResult == COMM_READ_FAILED) SetStatus(32761, L"Error - %ls : Error reading from port.", strState.c_str());
  if (dwResult == COMM_SEND_FAILED || dwResult == COMM_READ_FAILED) m_dwState = DOMINO_STATE_ERROR;
  return dwResult;
}

// For requests the printer does not answer on their own, such as message pieces before the last
// one and the store header.
DWORD TDominoAPrinterHandlerClass::SendOrFail() {
  const DWORD dwResult = Communicator().Send(nullptr);
  if (dwResult == COMM_SEND_FAILED) {
    SetStatus(32761, L"Error - %ls : Error writing to port.", StateNameText().c_str());
    m_dwState = DOMINO_STATE_ERROR;
  }
  return dwResult;
}

template <class FArm>
void TDominoAPrinterHandlerClass::Queue(const std::string& strRequest, FArm arm) {
  // A request still being written or answered is gone on with, never queued twice.
  if (Communicator().Writer().IsPending()) return;
  // Runs only for a new request: the communicator is reset, the request loaded, and then arm sets
  // the reader framing for that request's reply.
  Communicator().Reset();
  Communicator().Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
  arm(Reader());
}

std::string TDominoAPrinterHandlerClass::Reply() { return Communicator().GetResponse(true); }

// Builds seven bytes: the 4-byte head, the store number, and the index high byte then low byte.
// Store 2 and index 300 give head 02 01 2C.
std::string TDominoAPrinterHandlerClass::IndexedRequest(const char* pszHead, DWORD dwIndex) const {
  return std::string(pszHead, 4) + char(m_nStoreNumber) + char(dwIndex >> 8) + char(dwIndex);
}

bool TDominoAPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD, DWORD,
                                                TSharedProgress*) {
  *pcbWritten = 0;
  // The extended and duo models always count as extended, whatever the constructor was given.
  if (GetId() == BIDIR_TYPE_DOMAX || GetId() == BIDIR_TYPE_DOMDUO) m_bExtended = 1;
  // Status texts name the state in which this call started.
  m_pszStateName = DominoAStateName(m_dwState);
  m_bPollFailed = false;
  Step(pData, cbData, *pcbWritten);
  // In the error state, the result is true only for an empty block after m_bJobOk was cleared by
  // an earlier call that ran in the error state.
  if (m_dwState == DOMINO_STATE_ERROR) return cbData == 0 && !m_bJobOk;
  return !m_bPollFailed;
}

void TDominoAPrinterHandlerClass::Step(LPBYTE pData, DWORD cbData, DWORD& cbWritten) {
  // One state runs per call. cbWritten stays 0 unless the state consumes the block, and then the
  // spooler offers the same block again. The error and idle states swallow every block.
  switch (m_dwState) {
    case DOMINO_STATE_ERROR:
      m_bJobOk = 0;
      cbWritten = cbData;
      break;
    case DOMINO_STATE_IDLE: cbWritten = cbData; break;
    case DOMINO_STATE_START: StepStart(); break;
    case DOMINO_CHECK_FOR_STATUS: StepCheckForStatus(); break;
    case DOMINO_STATE_RECALL_SETUP: StepRecallSetup(pData, cbData, cbWritten); break;
    case DOMINO_STATE_SEND_DATA: StepSendData(pData, cbData, cbWritten); break;
    case DOMINO_STATE_SELECT: StepSelect(cbData, cbWritten); break;
    case DOMINO_RECALL_SEND_DATA: StepRecallSendData(pData, cbData, cbWritten); break;
    case DOMINO_REBUILD_TABLE_COUNT: StepRebuildCount(); break;
    case DOMINO_REBUILD_TABLE_NAME_EXISTS: StepRebuildNameExists(); break;
    case DOMINO_REBUILD_TABLE_NAME: StepRebuildName(); break;
    case DOMINO_REBUILD_TABLE_NAME_PARSE_MESSAGE: StepRebuildParseMessage(); break;
    case DOMINO_REBUILD_TABLE_FINISHED: StepRebuildFinished(); break;
    case DOMINO_STORE_GET_MESSAGE_NAME_EXISTS: StepStoreNameExists(); break;
    case DOMINO_STORE_GET_MESSAGE_NAME: StepStoreName(); break;
    case DOMINO_STORE_GET_MESSAGE_NAME_PARSE_MESSAGE: StepStoreParseMessage(); break;
    case DOMINO_STORE_GET_FREE_SLOT: StepStoreFreeSlot(); break;
    case DOMINO_STORE_INSERT_UPDATE_COMMAND: StepStoreInsert(pData, cbData, cbWritten, true); break;
    case DOMINO_STORE_INSERT_ADD_COMMAND: StepStoreInsert(pData, cbData, cbWritten, false); break;
    default: break;
  }
}

void TDominoAPrinterHandlerClass::StepStart() {
  // The order matters: the store number must be set before LoadNameTable reads that store's table,
  // and the name must be made before FindMessageName looks for it.
  m_strMessageName = MakeMessageName(m_strDocumentName);
  m_nStoreNumber = static_cast<BYTE>(m_nSettingsStore);
  LoadNameTable();
  m_bNameFound = FindMessageName();
  const DWORD dwF = m_wSettingsFlags, dwM = m_wSettingsMode;
  m_dwJobFlags = 0;
  // Flags 2|8 with mode 0 give MODE_SELECT_AFTER_CHECK|MODE_SELECT. Flags 4 without 2 and mode 1
  // give MODE_FREE_SLOT|MODE_SELECT_AFTER_STORE.
  if (dwF & 2) {
    if (dwF & 8) m_dwJobFlags |= MODE_SELECT_AFTER_CHECK;
    if (dwM == 1) m_dwJobFlags |= MODE_RECALL;
    if (dwM == 0) m_dwJobFlags |= MODE_SELECT;
  } else {
    if (dwF & 4) m_dwJobFlags |= MODE_FREE_SLOT;
    if (dwM == 1 || dwM == 0xFFFF) m_dwJobFlags |= MODE_SELECT_AFTER_STORE;
  }
  // A recall-only job skips the status check and the raw port document, and goes straight to
  // sending recall data.
  if ((m_dwJobFlags & MODE_RECALL) && !(m_dwJobFlags & MODE_SELECT)) {
    m_dwState = DOMINO_RECALL_SEND_DATA;
    return;
  }
  if (m_bSkipStartDocPort && !m_bPortDocOpen) StartPortDocument(m_strMessageName, true);
  m_dwState = DOMINO_CHECK_FOR_STATUS;
}

void TDominoAPrinterHandlerClass::StepCheckForStatus() {
  const BYTE nMode = m_pCommand ? static_cast<BYTE>(m_pCommand->m_nFunctionParam) : 0;
  // A check the status check type does not ask goes on as on the coder's "No status"; it learnt
  // nothing of the coder, so the stored status stays as the coder last gave it.
  const bool bAsked = IsStatusCheckNeeded(1, nMode) != 0;
  if (bAsked) {
    DWORD dwDone = 0;
    TPrinterStatus status = m_PrinterStatus;
    // Only one poll step runs per call. The state repeats until dwDone, storing the partial status
    // each time, so at least four calls pass here.
    const DWORD dwPolled = PollStatus(&status, nullptr, dwDone);
    StoreStatus(status, nullptr);
    if (!dwPolled) {
      SetStatus(32766, L"Error - Error receiving printer status");
      m_dwJobStatusPhase = 0;
      m_bPollFailed = true;
      return;
    }
    if (!dwDone) return;
  }
  // A state number the table does not know counts as the print group.
  const TDominoAPrinterState* pState = DominoAPrinterState(bAsked ? m_PrinterStatus.nStatusCode : NO_STATUS);
  const EDominoAStateGroup eGroup = pState ? pState->eGroup : DOMINOA_GROUP_PRINT;
  if (eGroup == DOMINOA_GROUP_WAIT) {
    wchar_t szText[DOMINOA_NAME_LENGTH];
    swprintf(szText, std::size(szText), L"Waiting - %ls.", pState->pszText);
    SetJobStatusText(szText);
    return;
  }
  if (eGroup == DOMINOA_GROUP_FAULT) {
    std::wstring strText = pState->pszText;
    // Only state 2019 adds a fault text, taken from the fault number in slot 1 that the last poll
    // step stored.
    if (pState->nState == 2019) {
      if (const wchar_t* pszFault = DominoAFaultText(m_PrinterStatus.anNativeCodes[1])) strText += L": " + std::wstring(pszFault);
    }
    m_dwState = DOMINO_STATE_ERROR;
    SetJobStatusText((L"Error - " + strText + L".").c_str());
    // In test mode the job goes on as on a printer that prints.
    if (m_dwTestMode == 0) return;
  }
  if (m_dwJobStatusPhase != 3) {
    // "Printing" follows an error text of this job; the stored status reads it only when the
    // coder said so.
    if (bAsked)
      SetStatus(0, L"Printing");
    else
      SetJobStatusText(L"Printing");
    m_dwJobStatusPhase = 3;
  }
  // A select job with a known name goes to select or recall setup, and with an unknown name
  // rebuilds the table. A store job goes to recall setup on a pending recall command, otherwise it
  // checks whether a message exists at m_dwFoundSlot. In test mode this replaces the error state
  // set above.
  if (m_dwJobFlags & MODE_SELECT) {
    if (!m_bNameFound)
      m_dwState = DOMINO_REBUILD_TABLE_COUNT;
    else
      GoToSelectOrRecall();
  } else {
    m_dwState = m_dwPendingCommand == PENDING_RECALL ? DOMINO_STATE_RECALL_SETUP : DOMINO_STORE_GET_MESSAGE_NAME_EXISTS;
  }
}

void TDominoAPrinterHandlerClass::GoToSelectOrRecall() {
  m_dwState = (m_dwJobFlags & MODE_SELECT_AFTER_CHECK) ? DOMINO_STATE_SELECT : DOMINO_STATE_RECALL_SETUP;
}

void TDominoAPrinterHandlerClass::StepRecallSetup(LPBYTE pData, DWORD cbData, DWORD& cbWritten) {
  // The spooler block goes out unchanged, and its reply is framed from RECALL_REPLY up to the
  // terminator. The block counts as written only once that reply has arrived.
  Queue(std::string(reinterpret_cast<const char*>(pData), cbData), [](CDominoAPortReader& reader) {
    reader.SetResponseMarkers(RECALL_REPLY.data(), 4, nullptr, 0, FRAME_TERMINATOR);
  });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  cbWritten = cbData;
  m_dwState = DOMINO_STORE_GET_MESSAGE_NAME_EXISTS;
}

void TDominoAPrinterHandlerClass::StepSendData(LPBYTE pData, DWORD cbData, DWORD& cbWritten) {
  // The message goes out in the pieces the spooler offers; the printer acknowledges it once, after
  // its last byte.
  const DWORD n = std::min(cbData, m_dwMessageSize - m_dwMessageSent);
  // m_dwMessageSize comes from StepStoreInsert. For 1000 bytes in blocks of 600, the first call
  // sends 600 and reads nothing; the second sends 400 as the last piece and waits for the add or
  // update acknowledgement.
  const bool bLast = m_dwMessageSent + n >= m_dwMessageSize;
  const std::string strPiece(reinterpret_cast<const char*>(pData), n);
  if (!bLast) {
    Queue(strPiece, [](CDominoAPortReader&) {});
    if (SendOrFail() != COMM_COMPLETE) return;
    m_dwMessageSent += n;
    cbWritten = n;
    return;
  }
  const bool bAdded = (m_dwJobFlags & MODE_ADDED) != 0;
  Queue(strPiece, [bAdded](CDominoAPortReader& reader) {
    if (bAdded)
      reader.SetResponsePattern(ADD_REPLY.data(), 4, nullptr, 0, 6);
    else
      reader.SetResponsePattern(UPDATE_REPLY.data(), 5, nullptr, 0, 5);
  });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  m_dwMessageSent += n;
  // The rest of the spooler's block, if any, goes to the next state, which takes it.
  cbWritten = n == cbData ? 0 : n;
  m_dwState = (m_dwJobFlags & (MODE_SELECT_AFTER_STORE | MODE_RECALL)) ? DOMINO_STATE_SELECT : DOMINO_STATE_IDLE;
}

void TDominoAPrinterHandlerClass::StepSelect(DWORD cbData, DWORD& cbWritten) {
  // Eight bytes; only the low byte of the found slot is sent.
  const std::string strRequest{'\x07', '\x01', '\x00', '\x14', '\x01', char(m_nStoreNumber), '\x00', char(m_dwFoundSlot)};
  Queue(strRequest, [](CDominoAPortReader& reader) { reader.SetResponsePattern(SELECT_REPLY.data(), 4, nullptr, 0, 5); });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  if (BYTE(Reply()[4]) != SELECTED) {
    SetStatus(32765, L"Error - Unable to select the message \"%ls\" on printer.", m_strMessageName.c_str());
    m_dwState = DOMINO_STATE_ERROR;
  } else if (m_dwJobFlags & MODE_SELECT) {
    // In a select job the recall data follow the select, after a second's pause.
    m_pSystem->Sleep(1000);
    m_dwState = DOMINO_RECALL_SEND_DATA;
  } else {
    m_dwState = DOMINO_STATE_IDLE;
    cbWritten = cbData;
  }
}

void TDominoAPrinterHandlerClass::StepRecallSendData(LPBYTE pData, DWORD cbData, DWORD& cbWritten) {
  // The recall data go to the printer's second channel, a document of the lower port monitor
  // whose port option names it. The title cannot add options: its bars become blanks.
  auto RecallDocumentName = [&] {
    std::wstring strTitle = m_strDocumentName;
    std::replace(strTitle.begin(), strTitle.end(), L'|', L' ');
    return strTitle + L"|PORT:16000";
  };
  // Happens once per select job: the raw document opened at StepStart is closed so that the recall
  // document can take its place.
  if ((m_dwJobFlags & MODE_SELECT) && m_bPortDocOpen && m_bRecallSent) {
    EndPortDocument();
    m_bPortDocOpen = 0;
    m_bRecallSent = 0;
  }
  if (!m_bPortDocOpen) {
    StartPortDocument(RecallDocumentName(), false);
    m_pSystem->Sleep(100);
  }
  if (std::string_view(reinterpret_cast<const char*>(pData), cbData) == RECALL_END) {
    cbWritten = cbData;
    m_bRecallSent = 1;
    m_dwState = DOMINO_STATE_IDLE;
    return;
  }
  // Each block is queued only once; while it is pending, SendRead continues the same exchange.
  // Either ACK or NAK ends the reply, under the longer recall timeout.
  if (!Communicator().Writer().IsPending()) {
    Queue(std::string(reinterpret_cast<const char*>(pData), cbData), [](CDominoAPortReader&) {});
    m_pSystem->Sleep(200);
    const BYTE abAck[] = {ACK}, abNak[] = {NAK};
    Reader().SetResponseMarkers(abAck, 1, abNak, 1, FRAME_EITHER_MARKER);
    Reader().m_nTimeout = RECALL_TIMEOUT_MS;
  }
  const std::wstring strState = StateNameText();
  switch (Communicator().SendRead()) {
    case COMM_COMPLETE: {
      const std::string strReply = Communicator().GetResponse(false);
      BYTE nAnswer = strReply.empty() ? 0 : BYTE(strReply[0]);
      // Extended models may put a zero byte before their answer; in that case the second byte is
      // read.
      if (m_bExtended && nAnswer == 0 && strReply.size() > 1) nAnswer = BYTE(strReply[1]);
      if (nAnswer == ACK) {
        cbWritten = cbData;
        m_bRecallSent = 1;
        m_dwState = DOMINO_STATE_IDLE;
        m_pSystem->Sleep(100);
        Reader().m_nTimeout = READ_TIMEOUT_MS;
      } else {
        SetStatus(32767, L"Error - Invalid recall data sent to the printer.");
        m_dwState = DOMINO_STATE_ERROR;
      }
      break;
    }
    case COMM_SEND_FAILED:
      // The state does not change and the block is not reported written, so the spooler offers it
      // again.
      SetStatus(32761, L"Error - %ls : Error writing to port.", strState.c_str());
      Reader().m_nTimeout = READ_TIMEOUT_MS;
      break;
    case COMM_READ_FAILED: {
      // The second channel is opened anew and the same data sent again when the spooler offers them.
      wchar_t szText[DOMINOA_NAME_LENGTH];
      swprintf(szText, std::size(szText), L"Error - %ls : Error reading from port - Retrying", strState.c_str());
      SetJobStatusText(szText);
      if (m_bPortDocOpen) {
        EndPortDocument();
        m_pSystem->Sleep(200);
      }
      StartPortDocument(RecallDocumentName(), false);
      m_pSystem->Sleep(300);
      break;
    }
    default: break;
  }
}

// --- The table rebuild ---

void TDominoAPrinterHandlerClass::StepRebuildCount() {
  // The count request is 04 01 00 BC plus the store number; byte 5 of the reply holds the message
  // count.
  if (!Communicator().Writer().IsPending()) {
    Queue(std::string(COUNT_REQUEST, 4) + char(m_nStoreNumber),
          [](CDominoAPortReader& reader) { reader.SetResponsePattern(COUNT_REPLY.data(), 4, nullptr, 0, 6); });
    SetStatus(32764, L"Getting label names from printer. Please wait ...");
  }
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  m_dwTableCount = BYTE(Reply()[5]);
  m_dwRebuildIndex = 0;
  m_dwRebuildFound = 0;
  // The cached table is cleared, so the rebuild keeps only names the printer gives.
  memset(m_aNameTable, 0, sizeof(m_aNameTable));
  m_dwState = DOMINO_REBUILD_TABLE_NAME_EXISTS;
  // A count of 255 or more means the store has no room for another message.
  if (m_dwTableCount >= 255) {
    SetStatus(32763, L"Error - Store %d is full. \"%ls\" can not be stored on printer.", m_nStoreNumber,
              m_strMessageName.c_str());
    m_dwState = DOMINO_STATE_ERROR;
  }
}

void TDominoAPrinterHandlerClass::StepRebuildNameExists() {
  if (!Communicator().Writer().IsPending()) {
    // Indices run from 1 to 255. The index moves only when no request is pending, so a continued
    // exchange keeps its index. The rebuild stops once as many messages were found as the count
    // gave.
    ++m_dwRebuildIndex;
    if (m_dwRebuildIndex > 255 || m_dwRebuildFound == m_dwTableCount) {
      m_dwState = DOMINO_REBUILD_TABLE_FINISHED;
      return;
    }
    Queue(IndexedRequest(EXISTS_REQUEST, m_dwRebuildIndex),
          [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_EXISTS); });
  }
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  // Byte 4 equal to 1 means a message exists there. Any other value stays in this state, and the
  // next call asks about the next index.
  if (BYTE(Reply()[4]) == 1) m_dwState = DOMINO_REBUILD_TABLE_NAME;
}

void TDominoAPrinterHandlerClass::StepRebuildName() {
  Queue(IndexedRequest(NAME_REQUEST, m_dwRebuildIndex), [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_NAME); });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  const std::string strReply = Reply();
  // An error acknowledgement skips this index without counting it.
  if (IsDominoAErrorReply(strReply)) {
    m_dwState = DOMINO_REBUILD_TABLE_NAME_EXISTS;
    return;
  }
  // The rebuild keeps only the low byte of each name character; the store check reads full words.
  m_strFetchedName = NameFromReply(strReply, true);
  if (m_strFetchedName != DefaultMessageName(m_dwRebuildIndex)) {
    SetEntry(m_dwRebuildIndex, m_strFetchedName);
    ++m_dwRebuildFound;
    m_dwState = DOMINO_REBUILD_TABLE_NAME_EXISTS;
  } else {
    // The printer's default name: the message's own text names it.
    m_dwState = DOMINO_REBUILD_TABLE_NAME_PARSE_MESSAGE;
  }
}

void TDominoAPrinterHandlerClass::StepRebuildParseMessage() {
  Queue(IndexedRequest(CONTENT_REQUEST, m_dwRebuildIndex),
        [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_CONTENT); });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  const std::string strReply = Reply();
  if (IsDominoAErrorReply(strReply)) {
    ForgetFoundSlot();
    m_dwState = DOMINO_REBUILD_TABLE_NAME_EXISTS;
    return;
  }
  std::wstring strText;
  GetMessageText(strReply, strText);
  // The message text names the entry unless the text is itself the default name, in which case the
  // fetched name is used.
  SetEntry(m_dwRebuildIndex, strText != DefaultMessageName(m_dwRebuildIndex) ? strText : m_strFetchedName);
  ++m_dwRebuildFound;
  m_dwState = DOMINO_REBUILD_TABLE_NAME_EXISTS;
}

void TDominoAPrinterHandlerClass::StepRebuildFinished() {
  // The status shows "Printing" again with code -2, which is below 32000, so a later SetStatus
  // shifts it along.
  SetStatus(-2, L"Printing");
  // The printer's slots need not run from 0 to its message count: every entry the rebuild may
  // have filled is looked at.
  m_dwTableCount = DOMINOA_TABLE_ENTRIES - 1;
  m_bNameFound = FindMessageName();
  if (m_dwJobFlags & MODE_SELECT) {
    if (m_bNameFound) {
      GoToSelectOrRecall();
    } else {
      SetStatus(32762, L"Error - Label \"%ls\" not found on printer.", m_strMessageName.c_str());
      m_dwState = DOMINO_STATE_ERROR;
    }
  } else {
    // A store job updates the slot where the name was found, or asks the printer for a free slot.
    m_dwState = m_bNameFound ? DOMINO_STORE_INSERT_UPDATE_COMMAND : DOMINO_STORE_GET_FREE_SLOT;
  }
}

// --- The store ---

void TDominoAPrinterHandlerClass::NewSlotOrRebuild() {
  // With MODE_FREE_SLOT the printer picks the slot; otherwise the table is rebuilt to find the
  // name.
  m_dwState = (m_dwJobFlags & MODE_FREE_SLOT) ? DOMINO_STORE_GET_FREE_SLOT : DOMINO_REBUILD_TABLE_COUNT;
}

void TDominoAPrinterHandlerClass::ForgetFoundSlot() {
  // The slot's entry is blanked, so a saved table no longer points the name there.
  SetEntry(m_dwFoundSlot, L"");
  m_bNameFound = 0;
}

void TDominoAPrinterHandlerClass::StepStoreNameExists() {
  // m_dwFoundSlot is 1 when FindMessageName found nothing.
  Queue(IndexedRequest(EXISTS_REQUEST, m_dwFoundSlot), [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_EXISTS); });
  const DWORD dwResult = ExchangeOrFail();
  // A failed read that still holds an error acknowledgement means there is no message at this
  // slot.
  if (dwResult == COMM_READ_FAILED && IsDominoAErrorReply(Communicator().GetResponse(false))) {
    NewSlotOrRebuild();
    return;
  }
  if (dwResult != COMM_COMPLETE) return;
  // Byte 4 equal to 0 means the slot is empty.
  if (BYTE(Reply()[4]) == 0)
    NewSlotOrRebuild();
  else
    m_dwState = DOMINO_STORE_GET_MESSAGE_NAME;
}

void TDominoAPrinterHandlerClass::StepStoreName() {
  // A name the table does not hold needs no printer check.
  if (!m_bNameFound) {
    NewSlotOrRebuild();
    return;
  }
  Queue(IndexedRequest(NAME_REQUEST, m_dwFoundSlot), [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_NAME); });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  const std::string strReply = Reply();
  if (IsDominoAErrorReply(strReply)) {
    ForgetFoundSlot();
    NewSlotOrRebuild();
    return;
  }
  m_strFetchedName = NameFromReply(strReply, false);
  // A matching name goes straight to update; otherwise the message text is compared.
  m_dwState = m_strFetchedName == m_strMessageName ? DOMINO_STORE_INSERT_UPDATE_COMMAND
                                                   : DOMINO_STORE_GET_MESSAGE_NAME_PARSE_MESSAGE;
}

void TDominoAPrinterHandlerClass::StepStoreParseMessage() {
  if (!m_bNameFound) {
    NewSlotOrRebuild();
    return;
  }
  Queue(IndexedRequest(CONTENT_REQUEST, m_dwFoundSlot),
        [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_CONTENT); });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  const std::string strReply = Reply();
  if (IsDominoAErrorReply(strReply)) {
    ForgetFoundSlot();
    NewSlotOrRebuild();
    return;
  }
  std::wstring strText;
  // The text must both parse and equal the name; anything else looks for a new slot or rebuilds.
  if (GetMessageText(strReply, strText) && strText == m_strMessageName)
    m_dwState = DOMINO_STORE_INSERT_UPDATE_COMMAND;
  else
    NewSlotOrRebuild();
}

void TDominoAPrinterHandlerClass::StepStoreFreeSlot() {
  Queue(std::string(FREE_SLOT_REQUEST, 4) + char(m_nStoreNumber),
        [](CDominoAPortReader& reader) { reader.Expect(DOMINOA_REPLY_FREE_SLOT); });
  if (ExchangeOrFail() != COMM_COMPLETE) return;
  const std::string strReply = Reply();
  // A reply longer than 5 bytes carries the slot at byte 5, and the name is entered there before
  // the add is sent. A 5-byte reply of the form 09 .. .. .. 07 means the store is full. Anything
  // else ends the job quietly in the idle state.
  if (strReply.size() > 5) {
    m_dwFoundSlot = BYTE(strReply[5]);
    SetEntry(m_dwFoundSlot, m_strMessageName);
    m_dwState = DOMINO_STORE_INSERT_ADD_COMMAND;
  } else if (strReply.size() == 5 && strReply[0] == 0x09 && strReply[4] == 0x07) {
    SetStatus(32763, L"Error - Store %d is full. \"%ls\" can not be stored on printer.", m_nStoreNumber,
              m_strMessageName.c_str());
    m_dwState = DOMINO_STATE_ERROR;
  } else {
    m_dwState = DOMINO_STATE_IDLE;
  }
}

void TDominoAPrinterHandlerClass::StepStoreInsert(LPBYTE pData, DWORD cbData, DWORD& cbWritten, bool bUpdate) {
  // The core hands over the store command exactly: a shorter one will never grow.
  const std::string_view command(reinterpret_cast<const char*>(pData), cbData);
  // The block must start with "!COMMAND!" and hold all 15 header bytes; otherwise the job goes
  // idle with an error text.
  if (cbData < STORE_HEADER_LENGTH || command.substr(0, STORE_COMMAND.size()) != STORE_COMMAND) {
    SetStatus(32761, L"Error - Store add error: Command not found.");
    m_dwState = DOMINO_STATE_IDLE;
    return;
  }
  // Header layout: bytes 9 to 12 hold the big-endian length, byte 13 is x, and byte 14 is the slot
  // byte, which is replaced by m_dwFoundSlot.
  const std::string_view length = command.substr(9, 4);
  const char x = command[13];
  std::string strRequest;
  if (bUpdate) {
    // An update addresses the slot as IndexedRequest does. An add sends only the store and type
    // bytes, and the printer places the message.
    strRequest = IndexedRequest("\x07\x01\x00\x3A", m_dwFoundSlot) + char(m_nMessageType);
  } else {
    strRequest = std::string("\x07\x01\x00\x3B", 4) + char(m_nStoreNumber) + char(m_nMessageType);
  }
  strRequest += std::string(length) + x + char(m_dwFoundSlot);
  uint64_t nLength = 0;
  for (char ch : length) nLength = (nLength << 8) | BYTE(ch);
  // The message size is the length field minus 2, never below 0: a field of 00 00 03 EA, which is
  // 1002, gives 1000 bytes.
  m_dwMessageSize = static_cast<DWORD>(std::max<uint64_t>(nLength, 2) - 2);
  Queue(strRequest, [](CDominoAPortReader&) {});
  if (SendOrFail() != COMM_COMPLETE) return;
  m_dwJobFlags |= bUpdate ? MODE_UPDATED : MODE_ADDED;
  cbWritten = STORE_HEADER_LENGTH;
  m_dwMessageSent = 0;
  m_dwState = DOMINO_STATE_SEND_DATA;
}

// --- The name table ---

std::wstring TDominoAPrinterHandlerClass::NameTableKey() { return TABLE_KEY_ROOT + std::wstring(GetPrinterName()); }

// Reads the value "Store_<number>" under the current user's key for this printer: first its size,
// then its bytes. The leading DWORD is skipped and the rest copied, at most the size of the table.
// A missing key or value leaves the table empty.
void TDominoAPrinterHandlerClass::LoadNameTable() {
  m_dwTableCount = 0;
  memset(m_aNameTable, 0, sizeof(m_aNameTable));
  const std::wstring strValue = L"Store_" + std::to_wstring(m_nStoreNumber);
  HANDLE hKey = nullptr;
  if (m_pSystem->RegOpenKey(HKEY_CURRENT_USER, NameTableKey().c_str(), KEY_READ_ACCESS, &hKey) == ERROR_SUCCESS) {
    DWORD dwType = 0, cbValue = 0;
    if (m_pSystem->RegQueryValue(hKey, strValue.c_str(), &dwType, nullptr, &cbValue) == ERROR_SUCCESS) {
      std::vector<BYTE> vecValue(cbValue);
      if (m_pSystem->RegQueryValue(hKey, strValue.c_str(), &dwType, vecValue.data(), &cbValue) == ERROR_SUCCESS &&
          cbValue > sizeof(DWORD))
        memcpy(m_aNameTable, vecValue.data() + sizeof(DWORD),
               std::min<size_t>(std::min<size_t>(cbValue, vecValue.size()) - sizeof(DWORD), sizeof(m_aNameTable)));
    }
    m_pSystem->RegCloseKey(hKey);
  }
  // The stored count is not used: every entry is searched.
  m_dwTableCount = DOMINOA_TABLE_ENTRIES - 1;
}

void TDominoAPrinterHandlerClass::SaveNameTable() {
  const std::wstring strValue = L"Store_" + std::to_wstring(m_nStoreNumber);
  HANDLE hKey = nullptr;
  if (m_pSystem->RegOpenKey(HKEY_CURRENT_USER, NameTableKey().c_str(), KEY_WRITE, &hKey) != ERROR_SUCCESS &&
      m_pSystem->RegCreateKey(HKEY_CURRENT_USER, NameTableKey().c_str(), 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
          ERROR_SUCCESS)
    return;
  // The saved value starts with the entry count, followed by the whole table. The same count is
  // left in m_dwTableCount.
  m_dwTableCount = DOMINOA_TABLE_ENTRIES;
  std::vector<BYTE> vecValue(sizeof(DWORD) + sizeof(m_aNameTable));
  memcpy(vecValue.data(), &m_dwTableCount, sizeof(DWORD));
  memcpy(vecValue.data() + sizeof(DWORD), m_aNameTable, sizeof(m_aNameTable));
  m_pSystem->RegSetValue(hKey, strValue.c_str(), REG_BINARY, vecValue.data(), static_cast<DWORD>(vecValue.size()));
  m_pSystem->RegCloseKey(hKey);
}

bool TDominoAPrinterHandlerClass::FindMessageName() {
  // Slot 1 is the fallback when the name is not found. The search starts at entry 0 and covers
  // entries up to m_dwTableCount.
  m_dwFoundSlot = 1;
  // Entries are compared within their 128 characters, terminated or not.
  for (DWORD i = 0; i <= std::min<DWORD>(m_dwTableCount, DOMINOA_TABLE_ENTRIES - 1); ++i) {
    const std::wstring strEntry(m_aNameTable[i], wcsnlen(m_aNameTable[i], DOMINOA_NAME_LENGTH));
    if (strEntry == m_strMessageName) {
      m_dwFoundSlot = i;
      return true;
    }
  }
  return false;
}

void TDominoAPrinterHandlerClass::SetEntry(DWORD dwSlot, const std::wstring& strName) {
  // The slot is reduced modulo the entry count, so any index lands in the table. The entry is
  // cleared, then at most DOMINOA_NAME_LENGTH − 1 characters are copied, so it always ends in a
  // zero.
  wchar_t* pEntry = m_aNameTable[dwSlot % DOMINOA_TABLE_ENTRIES];
  memset(pEntry, 0, DOMINOA_NAME_LENGTH * sizeof(wchar_t));
  wcsncpy(pEntry, strName.c_str(), std::min<size_t>(strName.size(), DOMINOA_NAME_LENGTH - 1));
}
