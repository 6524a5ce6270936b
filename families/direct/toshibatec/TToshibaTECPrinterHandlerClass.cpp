/*
 * Asks a Toshiba TEC printer for its status with "{WS|}" CR LF and maps the code in its reply
 * through STATUS_ROWS. The port reader cuts the two code characters out of the 13-byte frame.
 * PollStatus turns them into a number, and DecodeStatus sets the block's status, the job's text
 * and whether the job stops, goes on or is done. GetStatusFromPrinter runs one such poll without
 * an activity word.
 */
#include "TToshibaTECPrinterHandlerClass.h"

#include "CToshibaTECPortReader.h"
#include "ParseHandler.h"
#include "TParseHandlerToshibaTEC.h"

#include <string>

namespace {

const char STATUS_REQUEST[] = "{WS|}\r\n";
// The status and first code given to a printer code that no row lists.
constexpr LONG STATUS_UNKNOWN_CODE = 100;

// STOP_JOB marks a printer error and leaves dwDone 0; GO_ON only leaves dwDone 0; DONE sets it to
// 1.
enum EEffect { STOP_JOB, GO_ON, DONE };

struct TStatusRow {
  WORD wKey;
  // The number shown in the block; several keys share one, for example 9, 13 and 23 all give 8.
  LONG nNumber;
  const wchar_t* pszPrefix;
  const wchar_t* pszText;
  EEffect eEffect;
};

const wchar_t* const ERROR_PREFIX = L"Error - ";
const wchar_t* const WARNING_PREFIX = L"Warning - ";
const wchar_t* const PRINTING = L"Printing";

// Searched in this order by the printer's code.
const TStatusRow STATUS_ROWS[] = {
    {0, 0, PRINTING, L"", DONE},
    {1, 1, ERROR_PREFIX, L"Head opened", STOP_JOB},
    {2, -3, PRINTING, L"", DONE},
    {4, 2, WARNING_PREFIX, L"Paused", GO_ON},
    {5, 3, WARNING_PREFIX, L"Waiting for peel off", GO_ON},
    {6, 4, WARNING_PREFIX, L"Stream incorrect", GO_ON},
    {7, 5, ERROR_PREFIX, L"Communication error", STOP_JOB},
    {9, 8, ERROR_PREFIX, L"Out of paper", STOP_JOB},
    {11, 6, ERROR_PREFIX, L"Paper jam", STOP_JOB},
    {12, 7, ERROR_PREFIX, L"Cutter error", STOP_JOB},
    {13, 8, ERROR_PREFIX, L"Out of paper", STOP_JOB},
    {14, 9, ERROR_PREFIX, L"Out of ribbon", STOP_JOB},
    {15, 10, ERROR_PREFIX, L"Head opened", STOP_JOB},
    {17, 11, ERROR_PREFIX, L"Print head error", STOP_JOB},
    {18, 12, ERROR_PREFIX, L"Print head temperature high", STOP_JOB},
    {19, 13, WARNING_PREFIX, L"Ambient temperature high", DONE},
    {21, 9, ERROR_PREFIX, L"Out of ribbon", STOP_JOB},
    {22, 14, ERROR_PREFIX, L"Rewinder full", STOP_JOB},
    {23, 8, ERROR_PREFIX, L"Out of paper", STOP_JOB},
    {24, 21, ERROR_PREFIX, L"Cover open", STOP_JOB},
    {27, 15, WARNING_PREFIX, L"Ribbon near end", DONE},
    {28, 16, WARNING_PREFIX, L"Ribbon near end", GO_ON},
    {29, 17, WARNING_PREFIX, L"Ribbon near end", DONE},
    {30, 22, ERROR_PREFIX, L"Stackwe overflow", STOP_JOB},
    {31, 23, ERROR_PREFIX, L"Stacker offline", STOP_JOB},
    {32, 25, ERROR_PREFIX, L"Abnormal battery temperature", STOP_JOB},
    {33, 26, WARNING_PREFIX, L"Battery temperature high", DONE},
    {36, 24, WARNING_PREFIX, L"Battery low", DONE},
    {37, 27, ERROR_PREFIX, L"Charging error", STOP_JOB},
    {39, 31, ERROR_PREFIX, L"Bluetooth setup error", STOP_JOB},
    {45, 32, WARNING_PREFIX, L"Wait for bettery recovery", GO_ON},
    {46, 33, WARNING_PREFIX, L"Wait for head temperature recovery", GO_ON},
    {47, 34, WARNING_PREFIX, L"Wait for motor temperature recovery", GO_ON},
    {50, 18, ERROR_PREFIX, L"Flash write error", STOP_JOB},
    {51, 19, ERROR_PREFIX, L"Flash format error", STOP_JOB},
    {54, 20, ERROR_PREFIX, L"Flash card full", STOP_JOB},
    {55, 35, ERROR_PREFIX, L"Printer in command mode", STOP_JOB},
    {61, 28, ERROR_PREFIX, L"RFID write failed", STOP_JOB},
    {62, 29, ERROR_PREFIX, L"RFID module error", STOP_JOB},
    {65, 30, ERROR_PREFIX, L"RFID configuration error", STOP_JOB},
};

}  // namespace

TToshibaTECPrinterHandlerClass::TToshibaTECPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                               TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  // Job-stream markers are measured by the Toshiba TEC parse handler.
  SetParseHandler(std::make_unique<TParseHandlerToshibaTEC>());
}

TToshibaTECPrinterHandlerClass::~TToshibaTECPrinterHandlerClass() = default;

CPortReader* TToshibaTECPrinterHandlerClass::CreatePortReader() {
  return new CToshibaTECPortReader(m_pSystem.get(), m_hPort, this);
}

void TToshibaTECPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST) - 1);
  // With no markers, the reader's own frame check decides when the reply is whole.
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nExpectedState = -1;
  communicator.Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
}

void TToshibaTECPrinterHandlerClass::DecodeStatus(int nCode, TPrinterStatus* pStatus, DWORD& dwDone,
                                                  DWORD* pdwActivity) {
  auto stop = [&] {
    if (pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  };
  for (const TStatusRow& row : STATUS_ROWS) {
    // wKey widens to int, so a negative code never matches.
    if (row.wKey != nCode) continue;
    pStatus->nStatusCode = row.nNumber;
    pStatus->anNativeCodes[0] = static_cast<SHORT>(row.nNumber);
    // For example, key 9 gives "Error - Out of paper", and key 0 gives just "Printing".
    SetJobStatusText((std::wstring(row.pszPrefix) + row.pszText).c_str());
    if (row.eEffect == STOP_JOB) stop();
    // For example, key 19 lets the job finish with dwDone 1 and no stop, while key 4, Paused,
    // leaves dwDone 0.
    dwDone = row.eEffect == DONE;
    return;
  }
  // For example, code 3 sets 100 and the text "Error - Unknown error: 3", then stops the job.
  pStatus->nStatusCode = STATUS_UNKNOWN_CODE;
  pStatus->anNativeCodes[0] = STATUS_UNKNOWN_CODE;
  SetJobStatusText((L"Error - Unknown error: " + std::to_wstring(nCode)).c_str());
  stop();
  dwDone = 0;
}

DWORD TToshibaTECPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  std::string strFrame;
  const EExchangeStep eStep = StepExchange(pStatus, strFrame);
  // Cleared after every step, so only a decoded DONE row leaves it at 1.
  dwDone = 0;
  // A reply still awaited returns 1; a failure or an empty frame returns 0.
  if (eStep == EExchangeStep::Waiting) return 1;
  if (eStep != EExchangeStep::Reply || strFrame.empty()) return 0;
  int nCode = 0;
  // The two code characters become nCode, which DecodeStatus looks up.
  TParseHandler::GetNumberFromBuffer(reinterpret_cast<const BYTE*>(strFrame.data()),
                                     static_cast<DWORD>(strFrame.size()), 0, 2, nCode);
  DecodeStatus(nCode, pStatus, dwDone, pdwActivity);
  // A decoded reply also returns 0; its outcome is carried by dwDone, the block and the activity
  // word.
  return 0;
}

DWORD TToshibaTECPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD,
                                                           DWORD) {
  WriteNotReached(*pStatus);  // until a reply is decoded
  DWORD dwDone = 0;
  // With no activity word, a STOP_JOB row only sets the block and the job's text.
  const DWORD dwPoll = PollStatus(pStatus, nullptr, dwDone);
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  // This is 1 only while the reply is still awaited.
  return dwPoll;
}
