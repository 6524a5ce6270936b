#include "TLinxPrinterHandlerClass.h"

#include "BiDirType.h"
#include "AsciiControl.h"
#include "CLinxCommandSenders.h"
#include "System.h"
#include "TParseHandlerLinx.h"
#include "TextFunctions.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using TCommands = TParseHandlerLinx;


// The handler's own requests.
constexpr BYTE COMMAND_CURRENT_MESSAGE = 0x1F;
constexpr BYTE COMMAND_START_PRINTING = 0x11;
constexpr BYTE COMMAND_STOP_PRINTING = 0x12;
constexpr BYTE COMMAND_STATUS = 0x14;

// The markers the job protocol runs on.
constexpr DWORD MARKER_SETTINGS = 1;
constexpr DWORD MARKER_BEFORE_DATA = 2;
constexpr DWORD MARKER_AFTER_DATA = 3;
constexpr DWORD MARKER_DROPPED = 4;

// The driver's settings: bit 1 of the flags turns the job protocol and the status check off; the
// first character of the installation name is a bit set of refusals that may pass.
constexpr WORD SETTINGS_NO_PROTOCOL = 2;
constexpr wchar_t OPTION_PASS_C_STATUS_20 = 1;
constexpr wchar_t OPTION_PASS_PRINT_COUNT = 2;

constexpr size_t MIN_REPLY = 7;
constexpr size_t MIN_DELETE_REPLY = 8;
constexpr size_t MIN_MESSAGE_REPLY = 16;
constexpr size_t MIN_STATUS_REPLY = 11;

// C-status codes.
constexpr BYTE C_METRIC_UNITS_PASS = 17;
constexpr BYTE C_PRINT_NOT_IDLE = 20;
constexpr BYTE C_PARAMETER_PASS = 22;
constexpr BYTE C_BARCODES_OLD_FIRMWARE = 34;
constexpr BYTE C_UNKNOWN_MESSAGE = 36;
constexpr BYTE C_NO_PRINT_MESSAGE = 59;
constexpr int LAST_C_STATUS = 102;

// Print states.
constexpr int PRINT_STATE_UNDEFINED = 1;
constexpr int PRINT_STATE_IDLE = 2;
constexpr int PRINT_STATE_WAITING = 4;

constexpr DWORD STOP_RETRY_MS = 5001;  // a coder still waiting this long after the stop is stopped again
constexpr DWORD WAIT_POLL_MS = 500;
constexpr DWORD QUEUE_PAUSE_MS = 50;

constexpr size_t MESSAGE_NAME_LENGTH = 15;
constexpr UINT WINDOWS_1252 = 1252;

// After a failed start the status block's last four level words (P-status, C-status, jet state and
// print state) hold 3.
constexpr WORD FAILED_WORD = 3;
constexpr int FAILED_SLOTS[] = {PRINTER_STATUS_LEVELS - 4, PRINTER_STATUS_LEVELS - 3, PRINTER_STATUS_LEVELS - 2,
                                PRINTER_STATUS_LEVELS - 1};

BYTE ByteAt(const std::string& strReply, size_t nOffset) { return static_cast<BYTE>(strReply[nOffset]); }

// Print states 1 and 2: the coder does not print.
bool IsNotPrinting(int nState) { return nState == PRINT_STATE_UNDEFINED || nState == PRINT_STATE_IDLE; }

std::wstring Hex(unsigned nByte) {
  static const wchar_t DIGITS[] = L"0123456789ABCDEF";
  std::wstring strHex;
  if (nByte >= 16) strHex += DIGITS[nByte >> 4];
  return strHex + DIGITS[nByte & 15];
}

// CRC-CCITT (polynomial 0x1021, not reflected, start value 0) over the text's UTF-16 bytes, low
// byte first.
WORD MessageNameCheck(const std::wstring& strText) {
  static const std::array<WORD, 256> TABLE = [] {
    std::array<WORD, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned nValue = i << 8;
      for (int nBit = 0; nBit < 8; ++nBit) nValue = nValue & 0x8000 ? (nValue << 1) ^ 0x1021 : nValue << 1;
      table[i] = static_cast<WORD>(nValue);
    }
    return table;
  }();
  WORD wValue = 0;
  auto add = [&wValue](BYTE byValue) {
    wValue = static_cast<WORD>(((wValue << 8) | byValue) ^ TABLE[wValue >> 8]);
  };
  for (wchar_t ch : strText) {
    add(static_cast<BYTE>(ch & 0xFF));
    add(static_cast<BYTE>(ch >> 8));
  }
  return wValue;
}

std::string ToWindows1252(const std::wstring& strText) {
  if (strText.empty()) return {};
  const int nLength = static_cast<int>(strText.size());
  const int cbNeeded =
      WideCharToMultiByte(WINDOWS_1252, WC_NO_BEST_FIT_CHARS, strText.data(), nLength, nullptr, 0, "?", nullptr);
  std::string strBytes(static_cast<size_t>(std::max(cbNeeded, 0)), '\0');
  if (cbNeeded > 0)
    WideCharToMultiByte(WINDOWS_1252, WC_NO_BEST_FIT_CHARS, strText.data(), nLength, strBytes.data(), cbNeeded, "?",
                        nullptr);
  return strBytes;
}

}  // namespace

std::wstring MakeLinxMessageName(const std::wstring& strDocumentName) {
  std::wstring strName;
  std::copy_if(strDocumentName.begin(), strDocumentName.end(), std::back_inserter(strName),
               [](wchar_t ch) { return ch != L' '; });
  const size_t nDot = strName.find(L'.');
  if (nDot != std::wstring::npos && nDot != 0) strName.resize(nDot);
  strName = WidenReplyText(ToWindows1252(strName));
  if (strName.size() > MESSAGE_NAME_LENGTH) {
    const WORD wCheck = MessageNameCheck(strDocumentName);
    const std::wstring strCheck = Hex(wCheck & 0xFF) + Hex(wCheck >> 8);
    strName = strName.substr(0, MESSAGE_NAME_LENGTH - strCheck.size()) + strCheck;
  }
  std::erase(strName, L'?');
  return strName.empty() ? L"LabelName01" : strName;
}

TLinxPrinterHandlerClass::TLinxPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerLinx>());
}

void TLinxPrinterHandlerClass::BeforeStartDocument() {
  m_bErrorReported = 0;
  m_eJobPhase = PHASE_NOT_STARTED;
  m_dwPrintStateAtStart = 0;
  m_bStartPrintingAtEnd = 0;
}

DWORD TLinxPrinterHandlerClass::IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) {
  // During a job the coder is asked only at the settings record, and never when the driver says so.
  if (!dwForce) return TPortHandlerClassMachine::IsStatusCheckNeeded(0, nMode);
  if (nMode != 1) return 0;
  return (m_wSettingsFlags & SETTINGS_NO_PROTOCOL) ? 0 : 1;
}

std::wstring TLinxPrinterHandlerClass::GetPortOptions() {
  return GetId() == BIDIR_TYPE_LINXNEW ? L"|CMO:0" : L"|CMO:1";
}

bool TLinxPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                             DWORD dwPauseMs, TSharedProgress* pProgress) {
  // A refused command ends the job: its remaining data is dropped as if it had been sent.
  if (m_bErrorReported) {
    *pcbWritten = cbData;
    return true;
  }
  return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, pProgress);
}

bool TLinxPrinterHandlerClass::EnsureCommunicator() {
  if (!m_pPortCommunicator) {
    Communicator();
    OnCommunicatorCreated(*m_pPortCommunicator);
  }
  SetCommunicator(*m_pPortCommunicator);
  return m_pPortCommunicator->Reader().IsArmed() && m_pPortCommunicator->Writer().IsPending();
}

DWORD TLinxPrinterHandlerClass::OnCallFunction(DWORD, DWORD dwParameter, DWORD, DWORD* pdwResult, DWORD* pdwHandled) {
  *pdwHandled = 1;
  if (dwParameter >= TCommands::FIRST_COMMAND && dwParameter <= TCommands::LAST_COMMAND)
    return CommandReply(dwParameter, pdwResult);
  switch (dwParameter) {
    case MARKER_SETTINGS:
    case MARKER_DROPPED:
      // The core reads the settings record, and drops the other marker.
      *pdwHandled = 0;
      return 1;
    case MARKER_BEFORE_DATA:
      return StartProtocol(pdwResult);
    case MARKER_AFTER_DATA:
      return EndProtocol(pdwResult);
    default:
      return 1;
  }
}

DWORD TLinxPrinterHandlerClass::CommandReply(DWORD dwCommand, DWORD* pdwResult) {
  EnsureCommunicator();
  CPortCommunicator& communicator = *m_pPortCommunicator;
  if (m_bErrorReported) {
    // The refusal was read whole and ended the job; the commands behind it are dropped unsent. No
    // reply can come, and reading for one would wait a whole read time-out on a network port.
    *pdwResult = 1;
    if (communicator.Reader().IsArmed()) communicator.Reset();
    return 1;
  }
  const bool bDelete = dwCommand == TCommands::COMMAND_DELETE_MESSAGE;
  const BYTE byCommand = TCommands::FindLinxCommand(dwCommand)->byCommand;
  if (!communicator.Reader().IsArmed()) {
    // The reply ends with the echoed command byte and ESC ETX; the delete command's byte, ESC,
    // comes doubled.
    const BYTE abEnd[3] = {bDelete ? static_cast<BYTE>(ESC) : byCommand, ESC, ETX};
    communicator.SetAckNakResponse(abEnd, abEnd);
  }
  const DWORD dwStep = communicator.Read();
  if (dwStep == COMM_IN_PROGRESS) {
    *pdwResult = 0;  // not yet: the job path calls again
    return 1;
  }
  *pdwResult = 1;
  if (dwStep != COMM_COMPLETE) return 0;
  const std::string strReply = communicator.GetResponse(false);
  if (strReply.size() < (bDelete ? MIN_DELETE_REPLY : MIN_REPLY) || ByteAt(strReply, 0) != ESC ||
      ByteAt(strReply, 1) != NAK)
    return 1;
  if (ByteAt(strReply, LINX_REPLY_COMMAND) != byCommand) {
    // The refusal of another command: this command's reply is read at the next call.
    *pdwResult = 0;
    return 1;
  }
  const BYTE byCStatus = ByteAt(strReply, LINX_REPLY_C_STATUS);
  if (IsRefusalAccepted(dwCommand, byCStatus)) return 1;
  return ReportLinxJobError(ByteAt(strReply, LINX_REPLY_P_STATUS), byCStatus, dwCommand, 0);
}

bool TLinxPrinterHandlerClass::IsRefusalAccepted(DWORD dwCommand, BYTE byCStatus) const {
  switch (dwCommand) {
    case TCommands::COMMAND_DELETE_MESSAGE:
      return byCStatus == C_UNKNOWN_MESSAGE;  // there was no message to delete
    case 617:
    case 619:
    case 620:
      return byCStatus == C_PARAMETER_PASS;
    case 621:
      if (byCStatus == C_METRIC_UNITS_PASS) return true;
      break;
    case 605:
      if (byCStatus == C_PRINT_NOT_IDLE) return true;
      break;
  }
  const wchar_t chOptions = m_strSettingsInstallationName.empty() ? 0 : m_strSettingsInstallationName[0];
  if ((chOptions & OPTION_PASS_C_STATUS_20) && byCStatus == C_PRINT_NOT_IDLE) return true;
  if (dwCommand == 616) return (chOptions & OPTION_PASS_PRINT_COUNT) != 0;
  return dwCommand == 614;
}

DWORD TLinxPrinterHandlerClass::ReportLinxJobError(int nPStatus, int nCStatus, DWORD dwCommand, DWORD bKeepGoing) {
  if (m_bErrorReported) return 0;
  if (!bKeepGoing) m_bErrorReported = 1;
  const std::wstring strNotAccessible = L"Not Accessible";
  std::wstring strPText, strCText;
  if (nPStatus == -1) {
    strPText = strNotAccessible;
  } else if (nPStatus >= 1) {
    if (const TLinxCode* pRow = FindLinxCode(g_aLinxPStatus, static_cast<DWORD>(nPStatus)))
      strPText = LinxCodeText(pRow->eID);
  }
  if (nCStatus == -1)
    strCText = strNotAccessible;
  else if (nCStatus >= 1 && nCStatus <= LAST_C_STATUS)
    strCText = LinxCodeText(FindLinxCode(g_aLinxCStatus, static_cast<DWORD>(nCStatus))->eID);
  const TLinxJobCommand* pCommand = TCommands::FindLinxCommand(dwCommand);
  std::wstring strText = L"Error - ";
  if (pCommand && pCommand->pszName) strText += pCommand->pszName;
  strText += L": ";
  if (!strPText.empty()) strText += strPText + L", ";
  strText += strCText;
  if (dwCommand == 602 && nCStatus == C_BARCODES_OLD_FIRMWARE && GetId() == BIDIR_TYPE_LINXNEW)
    strText = L"Are you printing barcodes on Linx 8900 with old firmware? Please update firmware.";
  SetJobStatusText(strText.c_str());
  if (!bKeepGoing) m_bJobOk = 0;
  return 0;
}

TLinxPrinterHandlerClass::EJobReply TLinxPrinterHandlerClass::JobRequest(BYTE byCommand, std::string& strReply,
                                                                         DWORD dwSleepAfterQueue) {
  // A request in flight is never replaced: its reply is read.
  if (!EnsureCommunicator()) {
    QueueLinxRequest(*m_pPortCommunicator, BuildLinxFrame(byCommand));
    if (dwSleepAfterQueue) System().Sleep(dwSleepAfterQueue);
  }
  switch (m_pPortCommunicator->SendRead()) {
    case COMM_IN_PROGRESS:
      return JOB_REPLY_PENDING;
    case COMM_COMPLETE:
      strReply = m_pPortCommunicator->GetResponse(true);
      return JOB_REPLY;
    default:
      return JOB_REPLY_FAILED;
  }
}

int TLinxPrinterHandlerClass::PrintStateOf(const std::string& strReply) {
  if (strReply.size() < MIN_STATUS_REPLY || ByteAt(strReply, 0) != ESC || ByteAt(strReply, 1) != ACK ||
      ByteAt(strReply, LINX_REPLY_COMMAND) != COMMAND_STATUS)
    return -1;
  return ByteAt(strReply, LINX_REPLY_PRINT_STATE);
}

DWORD TLinxPrinterHandlerClass::StartProtocol(DWORD* pdwResult) {
  if (m_wSettingsFlags & SETTINGS_NO_PROTOCOL) return 1;
  // A second marker of the job finds the job data already flowing.
  if (m_eJobPhase >= PHASE_DATA) return 1;
  *pdwResult = 0;
  if (m_eJobPhase == PHASE_NOT_STARTED) m_eJobPhase = PHASE_CURRENT_MESSAGE;
  m_dwPrintStateAtStart = m_Machine.m_Data.m_dwPrintState;
  std::string strReply;

  if (m_eJobPhase == PHASE_CURRENT_MESSAGE) {
    const EJobReply eReply = JobRequest(COMMAND_CURRENT_MESSAGE, strReply);
    if (eReply == JOB_REPLY_FAILED) return FailStartProtocol(pdwResult, GetLastError());
    if (eReply == JOB_REPLY && strReply.size() >= MIN_MESSAGE_REPLY) {
      // The coder's message name runs from the data up to its first zero byte.
      const std::string strData = strReply.substr(LINX_REPLY_DATA);
      const std::wstring strCurrent = WidenReplyText(strData.substr(0, strData.find('\0')));
      // The same message is replaced by the job: printing stops. LINXNEW stops for any message.
      const bool bSame = strCurrent == MakeLinxMessageName(m_strDocumentName);
      m_eJobPhase = bSame || GetId() == BIDIR_TYPE_LINXNEW ? PHASE_STOP : PHASE_READY;
    } else if (eReply == JOB_REPLY && strReply.size() >= MIN_REPLY && ByteAt(strReply, 1) == NAK &&
               ByteAt(strReply, LINX_REPLY_C_STATUS) == C_NO_PRINT_MESSAGE) {
      m_eJobPhase = PHASE_READY;
    }
  }

  if (m_eJobPhase == PHASE_STOP) {
    const EJobReply eReply = JobRequest(COMMAND_STOP_PRINTING, strReply);
    if (eReply == JOB_REPLY_FAILED) return FailStartProtocol(pdwResult, GetLastError());
    if (eReply == JOB_REPLY) {
      const bool bStopReply = strReply.size() >= MIN_REPLY && ByteAt(strReply, 0) == ESC &&
                              ByteAt(strReply, LINX_REPLY_COMMAND) == COMMAND_STOP_PRINTING;
      // A reply that is not the stop's answer is no answer; a refused stop is the coder's error.
      if (!bStopReply) return FailStartProtocol(pdwResult, ERROR_READ_FAULT);
      m_dwStopTick = System().GetTickCount();
      if (ByteAt(strReply, 1) != ACK) return FailStartProtocol(pdwResult, ERROR_WRITE_FAULT);
      m_eJobPhase = PHASE_WAIT_IDLE;
      // A coder that was printing prints again after the job.
      m_bStartPrintingAtEnd = IsNotPrinting(static_cast<int>(m_dwPrintStateAtStart)) ? 0 : 1;
    }
  }

  if (m_eJobPhase == PHASE_WAIT_IDLE) {
    const EJobReply eReply = JobRequest(COMMAND_STATUS, strReply, QUEUE_PAUSE_MS);
    if (eReply == JOB_REPLY_FAILED) return FailStartProtocol(pdwResult, GetLastError());
    if (eReply == JOB_REPLY) {
      const int nPrintState = PrintStateOf(strReply);
      if (nPrintState >= 0) {
        if (IsNotPrinting(nPrintState)) {
          m_eJobPhase = PHASE_READY;
        } else if (nPrintState == PRINT_STATE_WAITING && System().GetTickCount() - m_dwStopTick >= STOP_RETRY_MS) {
          m_eJobPhase = PHASE_STOP;  // the coder still waits: stop it again
        } else {
          System().Sleep(WAIT_POLL_MS);
        }
      }
      System().Sleep(QUEUE_PAUSE_MS);
    }
  }

  if (m_eJobPhase == PHASE_READY) {
    *pdwResult = 1;
    m_eJobPhase = PHASE_DATA;
  }
  SetJobStatusText(L"");
  return 1;
}

DWORD TLinxPrinterHandlerClass::FailStartProtocol(DWORD* pdwResult, DWORD dwError) {
  *pdwResult = 0;
  TPrinterStatus status = m_PrinterStatus;
  status.anNativeCodes[0] = static_cast<SHORT>(0xFFFF);
  status.nStatusCode = STATUS_CODE_NO_ANSWER;
  for (int nSlot : FAILED_SLOTS) status.awLevels[nSlot] = FAILED_WORD;
  StoreStatus(status, nullptr);
  ReportLinxJobError(-1, -1, TCommands::COMMAND_DELETE_MESSAGE, 1);
  // Set after the job's text, which reads the job and leaves an error of its own.
  SetLastError(dwError);
  return 0;
}

DWORD TLinxPrinterHandlerClass::EndProtocol(DWORD* pdwResult) {
  if (!m_bStartPrintingAtEnd) return 1;
  std::string strReply;
  if (m_eJobPhase == PHASE_DATA) {
    *pdwResult = 0;
    // Without a reply the start is sent again at the next call.
    if (JobRequest(COMMAND_START_PRINTING, strReply) != JOB_REPLY) return 1;
    m_eJobPhase = PHASE_WAIT_STARTED;
  }
  if (m_eJobPhase == PHASE_WAIT_STARTED) {
    *pdwResult = 0;
    if (JobRequest(COMMAND_STATUS, strReply) != JOB_REPLY) return 1;
    const int nPrintState = PrintStateOf(strReply);
    if (nPrintState >= 0 && IsNotPrinting(nPrintState))
      System().Sleep(WAIT_POLL_MS);  // not printing yet: asked again
    else if (nPrintState >= 0)
      *pdwResult = 1;
  }
  return 1;
}
