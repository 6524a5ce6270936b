/*
 * Runs the status exchange with the printer and turns its reply into a status number and a job
 * text. StartExchange loads the SOH "SE" ETB request into the writer and tells the reader to frame
 * a reply from SOH "#" to ETB. PollStatus drives one step of the base class's exchange. On a
 * reply, ParseState maps the state word to a number and a job text, which are stored as the native
 * code and the status code. RequestStatus calls PollStatus during the job, flags error numbers as
 * printer-error activity, holds the job while the printer is stopped and pauses between unfinished
 * steps. IsBiDirPort and GetStatusFromPrinter admit only COM/LAN ports and the CVAL bidir type.
 */
#include "TValentinPrinterHandlerClass.h"

#include "BiDirType.h"
#include "DecimalText.h"
#include "StatusCheck.h"
#include "System.h"
#include "TParseHandlerValentinHook.h"

#include <cstring>
#include <iterator>

namespace {

const BYTE STATUS_REQUEST[] = {0x01, 'S', 'E', 0x17};
const BYTE REPLY_START[] = {0x01, '#'};
const BYTE REPLY_END[] = {0x17};
constexpr DWORD BUSY_PAUSE_MS = 25;
// Each state number lies outside the error range 1 to 139, so IsError and RowText can tell a state
// from an error.
constexpr SHORT STATE_IDLE = 0;
constexpr SHORT STATE_STOPPED = 201;
constexpr SHORT STATE_PRINTING = 202;
constexpr SHORT STATE_UNKNOWN = 250;
// The trailing space is part of the word; ParseState skips sizeof minus one, six characters, to
// reach the digits.
const char ERROR_WORD[] = "Error ";

// The printer's error numbers 1 to 139, by number.
const wchar_t* const ERROR_TEXTS[] = {
    L"Line too high", L"Line too low", L"Character set", L"Unknown code type", L"Illegal rotation", L"CV font",
    L"Vector font", L"Measuring label", L"No label found", L"No ribbon", L"COM FRAMING", L"COM PARITY",
    L"COM OVERRUN", L"Field numer", L"Length mask", L"Unknown mask", L"Missing ETB", L"Invalid character",
    L"Invalid statement", L"Invalid check digit", L"Invalid SC number", L"Invalid number of digits",
    L"Check digit calculation", L"Invalid extension", L"Offset sign", L"Offset value", L"Printhead temperature",
    L"Cutter error", L"Invalid parameter", L"Application Identifier", L"HIBC definition", L"System clock",
    L"No CF interface", L"No print memory", L"Printhead open", L"BCD invalid format", L"BCD overflow",
    L"BCD division", L"FLASH ERROR", L"Length command", L"No drive", L"Drive error", L"Not formatted",
    L"Delete current directory", L"Path too long", L"Drive write-protected", L"Directory not file",
    L"File already open", L"No file/directory", L"Invalid file name", L"Internal file error", L"Root full",
    L"Drive full", L"File/directory exists", L"File too large", L"No update file", L"Invalid graphic file",
    L"Directory not empty", L"No CF interface", L"No CF card", L"Webserver error", L"Wrong FPGA", L"End position",
    L"Zero point", L"Compressed air", L"External release", L"Row too long", L"Scanner", L"Scanner NoRead",
    L"Scanner data", L"Invalid page", L"Page selection", L"Page not defined", L"Format user guiding",
    L"Format date/time", L"Hotstart CF", L"Flip/Rotate", L"System file", L"Shift variable", L"GS1 Databar",
    L"IGP error", L"Time generation", L"Transport protection", L"No font data", L"No layout ID", L"Layout ID",
    L"RFID no label", L"RFID verify", L"RFID timeout", L"RFID data", L"RFID tag type", L"RFID lock",
    L"RFID programming", L"Scanner timeout", L"Scanner layout difference", L"COM break", L"COM general",
    L"No software printhead FPGA", L"Load software printhead FPGA", L"Upper position", L"Lower position",
    L"Vacuum plate empty", L"Start signal", L"No print data", L"Printhead", L"Invalid Tag type", L"RFID invalid",
    L"GS1-128 invalid", L"EPC parameter", L"Housing open", L"EAN.UCC code", L"Print carriage", L"Applicator error",
    L"Left position", L"Right position", L"Print position", L"XML parameter", L"Invalid variable", L"No ribbon",
    L"Wrong directory", L"No label found", L"IP occupied", L"Label/gap detection error", L"Print speed too low",
    L"Communication problem", L"RFID configuration error", L"RFID module not available", L"No release signal",
    L"Wrong firmware", L"Language file missing", L"Wrong material", L"Invalid text formatting",
    L"Script not found", L"Script failure", L"Script user error", L"No reprint available",
    L"Printhead short circuit", L"Out of ribbon", L"Hardware error",
};
// Keeps the table's size equal to IsError's upper bound, so adding or dropping a row fails the
// build.
static_assert(std::size(ERROR_TEXTS) == 139);

bool IsError(LONG nNumber) { return nNumber >= 1 && nNumber <= static_cast<LONG>(std::size(ERROR_TEXTS)); }

// The text of a table row: the errors, and the states 0 "Online", 201 "Stopped", 202 "Printing"
// and 250 "Unknown"; null for a number without a row.
const wchar_t* RowText(LONG nNumber) {
  // Row n sits at index n - 1: for example, error 10 reads ERROR_TEXTS[9], "No ribbon".
  if (IsError(nNumber)) return ERROR_TEXTS[nNumber - 1];
  switch (nNumber) {
    case STATE_IDLE: return L"Online";
    case STATE_STOPPED: return L"Stopped";
    case STATE_PRINTING: return L"Printing";
    case STATE_UNKNOWN: return L"Unknown";
    default: return nullptr;
  }
}

bool IsValentin(DWORD dwBiDirType) { return dwBiDirType == BIDIR_TYPE_CVAL; }

}  // namespace

TValentinPrinterHandlerClass::TValentinPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                           TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  // Installs the parse hook once, at construction, for every exchange this handler runs.
  SetParseHandler(std::make_unique<TParseHandlerValentinHook>());
}

DWORD TValentinPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  // Compares a case-sensitive three-character prefix, so "COM1" and "LAN2" pass and "com1" does
  // not; a null name gives 0.
  return pPortName && (wcsncmp(pPortName, L"COM", 3) == 0 || wcsncmp(pPortName, L"LAN", 3) == 0);
}

// Reports a packet size of 0 and returns 0.
DWORD TValentinPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 0;
}

SHORT TValentinPrinterHandlerClass::ParseState(const std::string& strText, std::wstring& strJobText) {
  strJobText.clear();
  // The words are tested in a fixed order and the first one found wins, so a text holding both
  // "Idle" and "Error " reads as idle.
  if (strText.find("Idle") != std::string::npos) return STATE_IDLE;
  if (strText.find("Stopped") != std::string::npos) {
    // Only the stopped state sets a job text among the plain states; idle, printing and unknown
    // leave it empty.
    strJobText = L"Paused";
    return STATE_STOPPED;
  }
  if (strText.find("Printing") != std::string::npos) return STATE_PRINTING;
  const size_t nError = strText.find(ERROR_WORD);
  // A text with none of the four words counts as the unknown state, 250.
  if (nError == std::string::npos) return STATE_UNKNOWN;
  // Reads the digits right after "Error ": "Error 10" gives 10, and the job text becomes "Error -
  // No ribbon".
  const SHORT nNumber = ReadDecimalDigits(std::string_view(strText).substr(nError + sizeof(ERROR_WORD) - 1));
  strJobText = L"Error - ";
  // A number without a row leaves the job text as "Error - " alone.
  if (const wchar_t* pszText = RowText(nNumber)) strJobText += pszText;
  return nNumber;
}

void TValentinPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST));
  // The reply is complete once SOH "#" has come and then ETB; this request and these markers serve
  // every exchange.
  communicator.Reader().SetResponseMarkers(REPLY_START, sizeof(REPLY_START), REPLY_END, sizeof(REPLY_END),
                                           FRAME_START_BEFORE_END);
}

DWORD TValentinPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  dwDone = 0;
  std::string strFrame;
  const EExchangeStep eStep = StepExchangeIfBidirectional(pStatus, strFrame);
  // Any step other than a reply leaves dwDone at 0: a step still waiting returns 1 and any other
  // step returns 0.
  if (eStep != EExchangeStep::Reply) return eStep == EExchangeStep::Waiting ? 1 : 0;
  // An empty frame still completes the poll, but the status block is left unchanged.
  if (!strFrame.empty()) {
    std::wstring strJobText;
    // Passing c_str() builds a new string that stops at the first zero byte, so bytes after it are
    // never searched.
    pStatus->anNativeCodes[0] = ParseState(strFrame.c_str(), strJobText);  // the text ends at a zero byte
    SetJobStatusText(strJobText.c_str());
    pStatus->nStatusCode = pStatus->anNativeCodes[0];
  }
  dwDone = 1;
  return 1;
}

DWORD TValentinPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                  BYTE nMode, DWORD* pdwResult) {
  // In these modes, or for another bidir type, it returns 1 without an exchange and leaves
  // *pdwResult unchanged.
  if (nMode == STATUS_MODE_STATUS_MARKER || nMode == STATUS_MODE_END_OF_JOB || !IsValentin(dwBiDirType)) return 1;
  DWORD dwDone = 0;
  const DWORD dwAnswer = PollStatus(pStatus, pdwActivity, dwDone);
  if (dwAnswer == 0) {
    // A failed exchange is reported as a printer error, whatever the stored status says.
    if (pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  } else if (dwDone) {
    // Only status numbers 1 to 139 count as errors; the states 0, 201, 202 and 250 do not.
    if (IsError(pStatus->nStatusCode) && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
    if (pStatus->nStatusCode == STATE_STOPPED) dwDone = 0;  // a stopped printer holds the job
  }
  if (pdwResult) *pdwResult = dwDone;
  // Pauses 25 ms whenever the step is not done: while waiting, after a failure, or while stopped.
  if (dwDone == 0) m_pSystem->Sleep(BUSY_PAUSE_MS);
  return 1;
}

DWORD TValentinPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                         DWORD dwBiDirType, DWORD dwVersion) {
  // Another bidir type never reaches the port: the block is marked not reached and the status word
  // is set to no answer.
  if (!IsValentin(dwBiDirType)) {
    WriteNotReached(*pStatus);
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  }
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}
