/*
 * Queries Cab printers for their status line and turns it into native codes, a job text and a run,
 * hold or stop state. StartExchange picks the request and framing by model: the SQX sends ESC 's'
 * and ESC 'z' and reads up to a CR, while the others send ESC 's' and rely on CCabPortReader's
 * nine-character run. PollStatus steps the exchange, keeps the last reply-length characters of the
 * frame, rejects a malformed SQX line and passes the rest to DecodeStatus. DecodeStatus builds the
 * code list, looks each code up in STATE_TABLE or FLAG_TABLE, and takes the worst severity and
 * state found.
 */
#include "TCabPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "CCabPortReader.h"
#include "TParseHandlerCabHook.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr DWORD CAB = 10;
constexpr DWORD CAB_APL = 11;
constexpr DWORD CAB_SQX = 57;

const char STATUS_REQUEST[] = {ESC, 's', '\r', '\n'};
// The SQX printers are asked for their extended flags too, and close the reply with CR.
const char STATUS_REQUEST_SQX[] = {ESC, 's', '\r', '\n', ESC, 'z', '\r', '\n'};
const BYTE REPLY_END[] = {'\r'};

constexpr size_t MAIN_STATUS_LENGTH = 9;
// The smallest SQX frame taken; IsSqxReply then checks the first MAIN_STATUS_LENGTH + FLAG_COUNT
// characters.
constexpr size_t SQX_REPLY_LENGTH = 22;
constexpr size_t FLAG_COUNT = 12;
// Code 1 stands for offline without an error letter; -3 stands for printing, which finds no row in
// STATE_TABLE and so adds no text.
constexpr SHORT STATUS_OFFLINE = 1;
constexpr SHORT STATUS_PRINTING = -3;
// Extended flag i becomes code 200 + i, the codes of FLAG_TABLE.
constexpr SHORT FIRST_FLAG = 200;

// Lower is more severe, so std::min keeps the worst; the first three values index PREFIXES, and
// NONE means no row matched.
enum ECabSeverity : BYTE { CAB_SEVERITY_ERROR = 0, CAB_SEVERITY_WARNING = 1, CAB_SEVERITY_INFO = 2, CAB_SEVERITY_NONE = 3 };

struct TCabStatusRow {
  SHORT nCode;
  const wchar_t* pszText;
  ECabSeverity eSeverity;
  ECabPrinterState eState;
};

// The main status: offline, or the printer's error letter.
const TCabStatusRow STATE_TABLE[] = {
    {STATUS_OFFLINE, L"Offline", CAB_SEVERITY_WARNING, CAB_HOLD},
    {'a', L"Applicator in upper position", CAB_SEVERITY_ERROR, CAB_STOP},
    {'b', L"Applicator in lower position", CAB_SEVERITY_ERROR, CAB_STOP},
    {'c', L"Vacuum plate is empty", CAB_SEVERITY_ERROR, CAB_STOP},
    {'d', L"Label not deposited", CAB_SEVERITY_ERROR, CAB_STOP},
    {'e', L"Host stop / error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'f', L"Reflective sensor blocked / scanresult negative", CAB_SEVERITY_ERROR, CAB_STOP},
    {'g', L"90\u00B0 error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'h', L"0\u00B0 error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'i', L"Table not in front position", CAB_SEVERITY_ERROR, CAB_STOP},
    {'j', L"Table not in rear position", CAB_SEVERITY_ERROR, CAB_STOP},
    {'k', L"Head lifted", CAB_SEVERITY_ERROR, CAB_STOP},
    {'l', L"Head down", CAB_SEVERITY_ERROR, CAB_STOP},
    {'B', L"Protocol error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'C', L"Memory card error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'D', L"Head opened", CAB_SEVERITY_ERROR, CAB_STOP},
    {'E', L"Synchronization error(No label found)", CAB_SEVERITY_ERROR, CAB_STOP},
    {'F', L"Out of ribbon", CAB_SEVERITY_ERROR, CAB_STOP},
    {'H', L"Heating voltage problem", CAB_SEVERITY_ERROR, CAB_STOP},
    {'M', L"Cutter jammed", CAB_SEVERITY_ERROR, CAB_STOP},
    {'N', L"Label material too thick(cutter)", CAB_SEVERITY_ERROR, CAB_STOP},
    {'O', L"Out of memory", CAB_SEVERITY_ERROR, CAB_STOP},
    {'P', L"Out of paper", CAB_SEVERITY_ERROR, CAB_STOP},
    {'S', L"Ribbon saver malfunction", CAB_SEVERITY_ERROR, CAB_STOP},
    {'V', L"Input buffer overflow", CAB_SEVERITY_ERROR, CAB_STOP},
    {'W', L"Print head over heated", CAB_SEVERITY_ERROR, CAB_STOP},
    {'X', L"External I / O error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'Z', L"Print head damaged", CAB_SEVERITY_ERROR, CAB_STOP},
    {'n', L"Network error", CAB_SEVERITY_ERROR, CAB_STOP},
    {'u', L"USB error", CAB_SEVERITY_ERROR, CAB_STOP},
};

// The SQX printers' extended flags, by their position behind the main status (200 + index).
const TCabStatusRow FLAG_TABLE[] = {
    {200, L"Paused", CAB_SEVERITY_WARNING, CAB_HOLD},
    {201, L"Job Loaded", CAB_SEVERITY_INFO, CAB_RUN},
    {202, L"Not ready to print", CAB_SEVERITY_WARNING, CAB_HOLD},
    {203, L"Feeding", CAB_SEVERITY_INFO, CAB_RUN},
    {204, L"Ribbon low", CAB_SEVERITY_WARNING, CAB_RUN},
    {205, L"Paper low", CAB_SEVERITY_WARNING, CAB_RUN},
    {206, L"Label in demand position", CAB_SEVERITY_INFO, CAB_RUN},
    {207, L"Label on vacuum plate", CAB_SEVERITY_INFO, CAB_RUN},
    {208, L"Applicator ready", CAB_SEVERITY_INFO, CAB_RUN},
    {209, L"External pause signal active", CAB_SEVERITY_INFO, CAB_RUN},
    {210, L"External print signal active", CAB_SEVERITY_INFO, CAB_RUN},
    {211, L"Printhead cleaning required", CAB_SEVERITY_WARNING, CAB_RUN},
};
// Ties the table to FLAG_COUNT so that each flag index has its row.
static_assert(std::size(FLAG_TABLE) == FLAG_COUNT);

template <size_t N>
const TCabStatusRow* FindRow(const TCabStatusRow (&table)[N], SHORT nCode) {
  // A code in neither table yields null, and DecodeStatus skips it.
  auto it = std::find_if(std::begin(table), std::end(table), [&](const TCabStatusRow& row) { return row.nCode == nCode; });
  return it != std::end(table) ? it : nullptr;
}

bool IsCab(DWORD dwBiDirType) { return dwBiDirType == CAB || dwBiDirType == CAB_APL || dwBiDirType == CAB_SQX; }

// The SQX line: the online flag, the error letter or '-', seven flags and the twelve extended flags,
// every character but the letter a status character. Anything else (the request echoed, noise that
// happened to end in CR) is no answer.
bool IsSqxReply(const std::string& strReply) {
  if (strReply.size() < MAIN_STATUS_LENGTH + FLAG_COUNT) return false;
  for (size_t i = 0; i < MAIN_STATUS_LENGTH + FLAG_COUNT; ++i)
    if (i != 1 && !CCabPortReader::IsStatusCharacter(static_cast<BYTE>(strReply[i]))) return false;
  return true;
}

}  // namespace

TCabPrinterHandlerClass::TCabPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {
  SetParseHandler(std::make_unique<TParseHandlerCabHook>());
}

TCabPrinterHandlerClass::~TCabPrinterHandlerClass() = default;

DWORD TCabPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE nMode,
                                             DWORD* pdwResult) {
  // Modes 3 and 4 return 0 at once, without polling or writing *pdwResult.
  if (nMode == 3 || nMode == 4) return 0;
  *pdwResult = 0;
  // PollStatus returns 0 for a failed exchange or a malformed SQX line; the job then gets -1,
  // "Error - Not Accessible" and the error activity, which refuses its further data. Every other
  // outcome returns 1.
  if (PollStatus(pStatus, pdwActivity, *pdwResult) == 0) {
    WriteNotReached(*pStatus);
    SetJobStatusText(NOT_ACCESSIBLE_TEXT);
    *pdwActivity = ACTIVITY_PRINTER_ERROR;
  }
  return 1;
}

DWORD TCabPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) {
  return IsComUsbLanLptPort(pPortName, dwBiDirType);
}

DWORD TCabPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                    DWORD dwVersion) {
  // Another family's type is answered with -1 without touching the port.
  if (!IsCab(dwBiDirType)) {
    WriteNotReached(*pStatus);
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  }
  // Set before each query, creating the communicator if needed, so that the UntilDone loop ends by
  // the reader's time-out of DEFAULT_READ_TIMEOUT_MS.
  Communicator().Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}

CPortReader* TCabPrinterHandlerClass::CreatePortReader() { return new CCabPortReader(m_pSystem.get(), m_hPort, this); }

void TCabPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  // The SQX reply ends at the first CR; the other models' nine characters are found by
  // CCabPortReader's run check.
  if (GetId() == CAB_SQX) {
    communicator.Writer().Init(STATUS_REQUEST_SQX, sizeof(STATUS_REQUEST_SQX));
    communicator.Reader().SetResponseMarkers(REPLY_END, sizeof(REPLY_END), nullptr, 0, FRAME_TERMINATOR);
  } else {
    communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST));
    communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  }
  communicator.Reader().m_nExpectedState = -1;
}

DWORD TCabPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  // A port without bidirectional support counts as not reached but done, so the job data go on.
  if (!IsBiDirPort(m_strPortName.c_str(), 0xFFFFFFFF)) {
    WriteNotReached(*pStatus);
    dwDone = 1;
    return 1;
  }
  std::string strFrame;
  // A failure marks the block; the job-time poll sets its job text.
  const EExchangeStep eStep = StepExchange(pStatus, strFrame, EStepReport::BlockOnly);
  // Waiting keeps the poll going with 1; Failed ends it with 0, with the block already marked.
  if (eStep != EExchangeStep::Reply) return eStep == EExchangeStep::Waiting ? 1 : 0;
  std::wstring strJobText;
  DWORD dwPrinterState = CAB_RUN;
  const size_t nMinimum = GetId() == CAB_SQX ? SQX_REPLY_LENGTH : MAIN_STATUS_LENGTH;
  std::string strReply;
  // A frame shorter than the model's length leaves strReply empty: the SQX then reports not
  // reached, and the others decode nothing and stay at CAB_RUN.
  if (strFrame.size() >= nMinimum) {
    // Copying through c_str() ends at the first NUL byte of the frame.
    strReply = strFrame.c_str();
    if (!strReply.empty() && strReply.back() == '\r') strReply.pop_back();
    // An earlier answer may come first: the last characters are this one.
    if (strReply.size() > nMinimum) strReply.erase(0, strReply.size() - nMinimum);
  }
  // The SQX printers answer with a whole line; a frame without one is a query without an answer.
  if (GetId() == CAB_SQX && !IsSqxReply(strReply)) {
    WriteNotReached(*pStatus);
    return 0;
  }
  if (!strReply.empty()) DecodeStatus(strReply, pStatus, strJobText, dwPrinterState, GetId());
  // A status query, which has no activity word, is done here without a job text.
  if (!pdwActivity) {
    dwDone = 1;
    return 1;
  }
  SetJobStatusText(strJobText.c_str());
  if (dwPrinterState == CAB_STOP) *pdwActivity = ACTIVITY_PRINTER_ERROR;  // the job's further data are refused
  // Only CAB_RUN lets the job go on; a hold leaves dwDone 0, so the job waits without being
  // refused.
  dwDone = dwPrinterState == CAB_RUN ? 1 : 0;
  return 1;
}

void TCabPrinterHandlerClass::DecodeStatus(const std::string& strReply, TPrinterStatus* pStatus,
                                           std::wstring& strJobText, DWORD& dwPrinterState, DWORD dwBiDirType) {
  // Too short to hold the main status: -1 and a stop.
  if (strReply.size() < MAIN_STATUS_LENGTH) {
    WriteNotReached(*pStatus);
    dwPrinterState = CAB_STOP;
    return;
  }
  // The printer's character as its code, 0 to 255: never one of the monitor's negative codes.
  auto CharacterCode = [&](size_t nIndex) { return static_cast<SHORT>(static_cast<BYTE>(strReply[nIndex])); };
  // The main codes first, then the flags; the block keeps the first twelve, the texts take all.
  std::vector<SHORT> vecCodes;
  // nMain counts the leading codes taken from the main status; code 0 is looked up in STATE_TABLE
  // only when nMain is nonzero.
  size_t nMain = 1;
  // Traced: printing with no letter gives {-3} (nMain 1), printing with 'F' gives {-3, 'F'} (nMain
  // 2), idle with 'F' gives {'F'} (nMain 1), and idle with '-' gives {0} (nMain 0).
  if (strReply[0] == 'Y') {
    // When online, the ninth character, the last of the seven flags, says whether the printer is
    // printing.
    const bool bPrinting = strReply[8] == 'Y';
    vecCodes.push_back(bPrinting ? STATUS_PRINTING : 0);
    nMain = bPrinting ? 1 : 0;
    // Without printing the error letter takes the place of the 0.
    if (strReply[1] != '-') {
      vecCodes.resize(nMain);
      vecCodes.push_back(CharacterCode(1));
      ++nMain;
    }
  } else {
    // Offline: the error letter, or 1 when there is none; nMain stays 1.
    vecCodes.push_back(strReply[1] == '-' ? STATUS_OFFLINE : CharacterCode(1));
  }
  if (dwBiDirType == CAB_SQX) {
    vecCodes.resize(nMain);  // a 0 for "online" gives way to the first flag
    // The loop is also bounded by the reply's length; for example, an idle printer with flags 0
    // and 4 set gives {200, 204}.
    for (size_t i = 0; i < FLAG_COUNT && MAIN_STATUS_LENGTH + i < strReply.size(); ++i)
      if (strReply[MAIN_STATUS_LENGTH + i] == 'Y') vecCodes.push_back(static_cast<SHORT>(FIRST_FLAG + i));
    // Keeps vecCodes[0] readable for the status code.
    if (vecCodes.empty()) vecCodes.push_back(0);
  }

  ECabSeverity eSeverity = CAB_SEVERITY_NONE;
  dwPrinterState = CAB_RUN;
  for (size_t i = 0; i < vecCodes.size(); ++i) {
    if (vecCodes[i] == 0) continue;
    // Index 0 goes to STATE_TABLE when nMain is nonzero; every other code, including an idle SQX
    // printer's first flag, goes to FLAG_TABLE.
    const TCabStatusRow* pRow = i == 0 && nMain != 0 ? FindRow(STATE_TABLE, vecCodes[i]) : FindRow(FLAG_TABLE, vecCodes[i]);
    if (!pRow) continue;
    // For example, Paused (warning, hold) and Feeding (info, run) give "Warning - Paused, Feeding"
    // and CAB_HOLD.
    eSeverity = std::min(eSeverity, pRow->eSeverity);
    if (!strJobText.empty()) strJobText += L", ";
    strJobText += pRow->pszText;
    // A stop outranks a hold whatever order the rows come in.
    if (pRow->eState == CAB_STOP) dwPrinterState = CAB_STOP;
    else if (pRow->eState == CAB_HOLD && dwPrinterState != CAB_STOP) dwPrinterState = CAB_HOLD;
  }
  static const wchar_t* const PREFIXES[] = {L"Error - ", L"Warning - ", L"Printing - "};
  if (!strJobText.empty() && eSeverity != CAB_SEVERITY_NONE) strJobText.insert(0, PREFIXES[eSeverity]);

  // Only as many codes as anNativeCodes holds are copied; later codes appear only in the text, and
  // slots past the copied ones keep their old values.
  const size_t nWritten = std::min(vecCodes.size(), std::size(pStatus->anNativeCodes));
  std::copy_n(vecCodes.begin(), nWritten, pStatus->anNativeCodes);
  // The first code, which always exists here, becomes the status code: for example -3 while
  // printing, or 200 for a paused idle SQX.
  pStatus->nStatusCode = vecCodes[0];
}
