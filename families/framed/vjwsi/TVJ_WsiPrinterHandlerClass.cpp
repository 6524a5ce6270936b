/*
 * Sends a WSI print job to the port, waits for the printer's acknowledgement of each job frame,
 * and holds back frames that are not to be sent. SendToPrinter asks HoldsBack first; a held frame
 * counts as written and sets m_bFrameHeldBack. OnCallFunction runs one read step of
 * AwaitAcknowledgement per call, and a complete reply goes to TakeAcknowledgement. A refusal or
 * repeated silence calls FailJob, which sets JOB_FAILED; from then on HoldsBack holds every frame.
 * Accepted user-field names are kept per job and cleared in BeforeStartDocument.
 */
#include "TVJ_WsiPrinterHandlerClass.h"

#include "System.h"
#include "TParseHandlerVJ_Wsi.h"
#include "WsiProtocol.h"

#include <algorithm>
#include <cstring>

namespace {

using TFrames = TParseHandlerVJ_Wsi;

constexpr DWORD STATUS_CHECK_SECONDS = 10;
constexpr DWORD REGISTRY_BUFFER_SIZE = 1024;
constexpr REGSAM KEY_QUERY = KEY_QUERY_VALUE;

// The acknowledgement: SOH 1C 1C "Z", the verdict, the direction, an empty data part.
constexpr BYTE ACK_PREFIX[] = {0x01, 0x1C, 0x1C, 'Z'};
// Prefix 4, verdict 1, direction 1 and suffix 4 make the 10 bytes of ACK_WINDOW; the verdict is at
// offset 4, just after the 'Z'.
constexpr BYTE ACK_SUFFIX[] = {0x1C, 0x1C, 0x02, 0x03};
constexpr int ACK_WINDOW = 10;
constexpr size_t ACK_VERDICT_AT = 4;
constexpr BYTE ACK_ACCEPTED = '1';
constexpr DWORD NO_ANSWER_LIMIT = 3;

// The M6 mode digit is at offset 12. Modes 1 and 6 are sent, mode 2 is sent only if its name was
// accepted, and any other mode is held back.
constexpr size_t MODE_AT = 12;
constexpr BYTE MODE_SEND = 1;
constexpr BYTE MODE_SEND_TOO = 6;
constexpr BYTE MODE_IF_ACCEPTED = 2;
// An M6 name has a two-digit base-100 cell count at offsets 26 and 27, with its cells from 28; a
// U6 name has a one-digit count at 9, with its cells from 10.
constexpr size_t M6_COUNT_AT = 26;
constexpr size_t M6_CELLS_AT = 28;
constexpr size_t U6_COUNT_AT = 9;
constexpr size_t U6_CELLS_AT = 10;
constexpr size_t CELL_SIZE = 5;

// Short frames read 0 at the letter offsets, so they do not match.
bool HasLetters(const BYTE* pFrame, size_t nSize, const char* pszLetters) {
  return WsiByte(pFrame, nSize, 3) == static_cast<BYTE>(pszLetters[0]) &&
         WsiByte(pFrame, nSize, 4) == static_cast<BYTE>(pszLetters[1]);
}

// The frames that an earlier accepted or held-back frame may make unnecessary.
bool MayBeHeldBack(DWORD dwCommand) { return dwCommand == TFrames::FRAME_M6 || dwCommand == TFrames::FRAME_U6; }

// The per-user test mode, read through the spooler's registry callbacks; 0 when it is not there.
DWORD ReadUserTestMode(CSystem& system) {
  HANDLE hKey = nullptr;
  if (system.RegOpenKey(reinterpret_cast<HANDLE>(HKEY_CURRENT_USER), L"Software\\Dastrel\\VornDrivers", KEY_QUERY,
                        &hKey) != ERROR_SUCCESS)
    return 0;
  // The buffer is zeroed and only its first four bytes are used, so a query that writes nothing
  // yields 0.
  BYTE abValue[REGISTRY_BUFFER_SIZE] = {};
  DWORD cbValue = sizeof(abValue);
  system.RegQueryValue(hKey, L"TestMode", nullptr, abValue, &cbValue);
  system.RegCloseKey(hKey);
  DWORD dwValue = 0;
  memcpy(&dwValue, abValue, sizeof(dwValue));
  return dwValue;
}

}  // namespace

// L1 and L2 have no case, so they get the bare text; FRAME_M5 gives "Printing failed - Error code
// (M5)".
std::wstring GetWsiJobErrorText(DWORD dwCommand) {
  const wchar_t* pszLetters = nullptr;
  switch (dwCommand) {
    case TFrames::FRAME_M5: pszLetters = L"M5"; break;
    case TFrames::FRAME_M6: pszLetters = L"M6"; break;
    case TFrames::FRAME_M1: pszLetters = L"M1"; break;
    case TFrames::FRAME_U6: pszLetters = L"U6"; break;
    case TFrames::FRAME_U3: pszLetters = L"U3"; break;
    case TFrames::FRAME_U2: pszLetters = L"U2"; break;
    case TFrames::FRAME_M3: pszLetters = L"M3"; break;
    default: break;
  }
  std::wstring strText = L"Printing failed";
  if (pszLetters) strText += std::wstring(L" - Error code (") + pszLetters + L")";
  return strText;
}

std::string GetWsiCommandName(const BYTE* pFrame, size_t nSize) {
  size_t nAt = 0, nCells = 0;
  if (HasLetters(pFrame, nSize, "M6")) {
    nAt = M6_CELLS_AT;
    // Count digits 0 and 7 give 7 cells, which is 35 bytes from offset 28.
    nCells = WsiDigit(WsiByte(pFrame, nSize, M6_COUNT_AT)) * 100u + WsiDigit(WsiByte(pFrame, nSize, M6_COUNT_AT + 1));
  } else if (HasLetters(pFrame, nSize, "U6")) {
    nAt = U6_CELLS_AT;
    nCells = WsiDigit(WsiByte(pFrame, nSize, U6_COUNT_AT));
  } else {
    return {};
  }
  // A frame shorter than its count announces gives the cells it holds.
  if (nAt >= nSize) return {};
  // For a U6 frame with count 3 and 12 bytes after offset 10, min(15, 12) = 12 bytes are decoded,
  // giving three characters from a final partial cell.
  return DecodeWsiCharCells(pFrame + nAt, std::min(CELL_SIZE * nCells, nSize - nAt));
}

TVJ_WsiPrinterHandlerClass::TVJ_WsiPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerVJ_Wsi>());
  m_dwStatusCheckType = STATUS_CHECK_FORCED_ALWAYS;
  // A nonzero user test mode sets the status check timeout to 0; otherwise the check runs every 10
  // seconds.
  m_dwStatusCheckTimeout = ReadUserTestMode(System()) != 0 ? 0 : STATUS_CHECK_SECONDS;
}

void TVJ_WsiPrinterHandlerClass::BeforeStartDocument() {
  // Accepted names are per job, so a name taken in an earlier job never holds back a frame in this
  // one.
  m_eWsiJobState = JOB_RUNS;
  m_vecAcceptedFieldNames.clear();
}

bool TVJ_WsiPrinterHandlerClass::AbandonExchanges() {
  // The next job's silences are counted from none, a frame this job held back does not cut the
  // next job's first wait short, and a user field of this job is not the next job's last one.
  m_nNoAnswerCount = 0;
  m_bFrameHeldBack = 0;
  m_strLastFieldName.clear();
  m_bFieldNameEndsWithOne = 0;
  return TPortHandlerClassMachine::AbandonExchanges();
}

DWORD TVJ_WsiPrinterHandlerClass::OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD, DWORD* pdwResult,
                                                 DWORD* pdwHandled) {
  *pdwHandled = 1;
  DWORD dwReturn = 1;
  // Any function other than these two is reported as handled, with a return of 1.
  if (dwFunction == FUNCTION_DRIVER_RECORD)
    *pdwHandled = 0;  // the core reads the driver's markers
  else if (dwFunction == TFrames::FUNCTION_WSI_FRAME)
    dwReturn = AwaitAcknowledgement(dwParameter, pdwResult);
  // A failed job whose failed-job timer is running returns 0, whatever the function gave.
  if (m_eWsiJobState == JOB_FAILED && IsFailedJobTimerRunning(m_dwJobId)) return 0;
  return dwReturn;
}

DWORD TVJ_WsiPrinterHandlerClass::AwaitAcknowledgement(DWORD dwCommand, DWORD* pdwResult) {
  CPortCommunicator& communicator = Communicator();
  // The pattern is set only when the reader is not armed, so repeated calls continue the same
  // wait.
  if (!communicator.Reader().IsArmed())
    communicator.Reader().SetResponsePattern(ACK_PREFIX, sizeof(ACK_PREFIX), ACK_SUFFIX, sizeof(ACK_SUFFIX),
                                             ACK_WINDOW);
  switch (communicator.Read()) {
    case COMM_IN_PROGRESS:
      *pdwResult = m_eWsiJobState == JOB_FAILED ? 1 : 0;
      // A frame that was held back is never acknowledged.
      if (MayBeHeldBack(dwCommand) && m_bFrameHeldBack) {
        m_bFrameHeldBack = 0;
        *pdwResult = 1;
      }
      return 1;
    case COMM_COMPLETE:
      // A reply resets the silence count, so only consecutive silent steps lead to failure.
      m_nNoAnswerCount = 0;
      return TakeAcknowledgement(dwCommand, WsiByte(communicator.GetResponse(false), ACK_VERDICT_AT), pdwResult);
    default:
      *pdwResult = 0;
      // The count goes 0 to 3 over three silent steps, and the fourth silent step calls FailJob.
      // Command 0 leaves the stored status code alone.
      if (m_nNoAnswerCount < NO_ANSWER_LIMIT)
        ++m_nNoAnswerCount;
      else
        FailJob(L"Printing failed - Not Accessible.", 0);
      if ((MayBeHeldBack(dwCommand) && m_bFrameHeldBack) || m_eWsiJobState == JOB_FAILED) {
        m_nNoAnswerCount = 0;
        m_bFrameHeldBack = 0;
        *pdwResult = 1;
      }
      return 1;
  }
}

DWORD TVJ_WsiPrinterHandlerClass::TakeAcknowledgement(DWORD dwCommand, BYTE byAnswer, DWORD* pdwResult) {
  *pdwResult = 1;
  // Only the verdict '1' counts as acceptance.
  if (byAnswer == ACK_ACCEPTED) {
    SetJobStatusText(L"");
    if (dwCommand == TFrames::FRAME_U6) {
      // The name recorded is the one HoldsBack read from this same U6 frame before it was sent.
      m_vecAcceptedFieldNames.push_back(m_strLastFieldName);
      m_strLastFieldName.clear();
    }
    return 1;
  }
  switch (dwCommand) {
    case TFrames::FRAME_M1:
    case TFrames::FRAME_U3:
    case TFrames::FRAME_U2:
      // A refusal of these frames sets the state back to JOB_RUNS, and the job goes on.
      m_eWsiJobState = JOB_RUNS;  // refusals the job can do without
      return 1;
    case TFrames::FRAME_U6:
      // Only a second user field (a name ending in "1") the printer has no room for fails the job.
      m_strLastFieldName.clear();
      if (m_bFieldNameEndsWithOne)
        FailJob(GetWsiJobErrorText(dwCommand) + L" - Maximum number of User Fields exceeded.", dwCommand);
      return 1;
    // Return 0 only for a refusal that fails the job.
    default: FailJob(GetWsiJobErrorText(dwCommand), dwCommand); return 0;
  }
}

void TVJ_WsiPrinterHandlerClass::FailJob(const std::wstring& strText, DWORD dwCommand) {
  m_bJobOk = 0;
  // For a refused M5 the stored status code and first native code both become 300.
  if (dwCommand != 0) {
    TPrinterStatus status = m_PrinterStatus;
    status.nStatusCode = static_cast<LONG>(dwCommand);
    status.anNativeCodes[0] = static_cast<SHORT>(dwCommand);
    StoreStatus(status, nullptr);
  }
  SetJobStatusText(strText.c_str());
  m_eWsiJobState = JOB_FAILED;
}

bool TVJ_WsiPrinterHandlerClass::IsAccepted(const std::string& strName) const {
  return std::find(m_vecAcceptedFieldNames.begin(), m_vecAcceptedFieldNames.end(), strName) !=
         m_vecAcceptedFieldNames.end();
}

bool TVJ_WsiPrinterHandlerClass::HoldsBack(const BYTE* pData, DWORD cbData) {
  bool bHold = false;
  if (m_dwCommandId == TFrames::FRAME_U6) {
    // A user field named like one already taken, but for its other ending ("0" or "1"), is not sent.
    m_strLastFieldName = GetWsiCommandName(pData, cbData);
    std::string strCounterpart = m_strLastFieldName;
    if (!strCounterpart.empty()) {
      m_bFieldNameEndsWithOne = strCounterpart.back() == '1';
      strCounterpart.back() = strCounterpart.back() == '0' ? '1' : '0';
    }
    bHold = IsAccepted(strCounterpart);
  } else if (m_dwCommandId == TFrames::FRAME_M6) {
    // A frame whose letters are not M6 is treated as mode 1 and sent.
    const BYTE byMode = HasLetters(pData, cbData, "M6") ? WsiDigit(WsiByte(pData, cbData, MODE_AT)) : MODE_SEND;
    if (byMode == MODE_IF_ACCEPTED)
      bHold = !IsAccepted(GetWsiCommandName(pData, cbData));
    else
      bHold = byMode != MODE_SEND && byMode != MODE_SEND_TOO;
  }
  // After a failure every frame is held back, so nothing more of the job reaches the printer.
  return bHold || m_eWsiJobState == JOB_FAILED;
}

bool TVJ_WsiPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                               DWORD dwPauseMs, TSharedProgress* pProgress) {
  if (!HoldsBack(pData, cbData))
    return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, pProgress);
  *pcbWritten = cbData;
  m_bFrameHeldBack = 1;
  return true;
}
