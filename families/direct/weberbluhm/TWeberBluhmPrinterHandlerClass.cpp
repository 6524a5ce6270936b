#include "TWeberBluhmPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "StatusBlockWriter.h"
#include "TParseHandlerWeberBluhm.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr DWORD CHECK_TYPE_JOB_DELIVERED = 6;  // errors never fail the job
constexpr WORD NO_STATUS_QUERIES = 2;          // the settings flag that turns the answer to ETX off
constexpr DWORD FORMAT_FIRST_BYTES = 4;        // ESC "*WF" is answered only at the job's start:
constexpr DWORD FORMAT_LAST_BYTES = 15;        // the bytes written so far, the command included
constexpr int FORMAT_TIMEOUT_MS = 2000;
constexpr size_t RECORD_SEPARATORS = 15;
constexpr size_t RECORD_JOB_NAME = 5, RECORD_STATE = 1, RECORD_LEVEL = 2;  // field indexes

const char OK_TEXT[] = "Ok\r";
const char HEADS_REQUEST[] = "\x1bHC----;\r";

// The job's text for each error digit '1' to '9'; other digits have none.
const wchar_t* const ERROR_TEXTS[] = {
    L"Error - Photocell triggered without data",
    L"Error - Unknown command",
    L"Error - Print image name not present",
    L"Error - Head not present",
    L"Error - No response from stitch system",
    L"Error - System not ready",
    L"Error - Wrong checksum or can't open the port ",
    L"Error - double block number or no response ",
    L"Error - No text block numbner or logo not loaded",
};

// A decimal number as atoi reads it, bounded to an int.
int ReadInt(const std::string& strField) {
  const long nValue = strtol(strField.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(nValue, INT_MIN, INT_MAX));
}

std::string JobNameFromField(std::string strName) {
  const size_t nDot = strName.rfind('.');
  if (nDot != std::string::npos) strName.erase(nDot);
  if (!strName.empty() && strName.front() == '{') strName.erase(0, 1);
  if (!strName.empty() && strName.back() == '}') strName.pop_back();
  if (strName.size() > 1 && (strName.back() == 'F' || strName.back() == 'T' || strName.back() == 'B'))
    strName.pop_back();
  return strName;
}

}  // namespace

TWeberBluhmPrinterHandlerClass::TWeberBluhmPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                               TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  std::fill(std::begin(m_awLevels), std::end(m_awLevels), LEVEL_UNKNOWN);
  SetParseHandler2(std::make_unique<TParseHandlerWeberBluhm>());
}

TWeberBluhmPrinterHandlerClass::~TWeberBluhmPrinterHandlerClass() = default;

CPortCommunicator& TWeberBluhmPrinterHandlerClass::Communicator() {
  if (!m_pPortCommunicator) m_pPortCommunicator = std::make_unique<CPortCommunicator>(m_pSystem.get(), m_hPort, this);
  return *m_pPortCommunicator;
}

DWORD TWeberBluhmPrinterHandlerClass::OnStartDocument() {
  // The stored status stays what the printer last gave until this job's commands are answered: a
  // job to a printer that answers nothing must not read as ready.
  m_bFormatStarted = 0;
  Communicator();
  return TPortHandlerClass::OnStartDocument();
}

BOOL TWeberBluhmPrinterHandlerClass::EndDocument() {
  // An answer still awaited from this job must not answer the next one.
  if (m_pPortCommunicator && m_pPortCommunicator->Reader().IsArmed() && m_pPortCommunicator->Writer().IsPending())
    m_pPortCommunicator->Reset();
  return TPortHandlerClass::EndDocument();
}

bool TWeberBluhmPrinterHandlerClass::AbandonExchanges() {
  const bool bAwaited = m_pPortCommunicator && m_pPortCommunicator->Abandon();
  // A command whose answer did not come in time counts as one still awaited: the printer was not
  // reached, though the wait has ended.
  const bool bUnanswered = bAwaited || m_eCommandAnswer == ECommandAnswer::Missed;
  m_eCommandAnswer = ECommandAnswer::None;
  return TPortHandlerClass::AbandonExchanges() || bUnanswered;
}

DWORD TWeberBluhmPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) { return IsComUsbLanPort(pPortName); }

bool TWeberBluhmPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten,
                                                   DWORD dwEmptyWriteLimit, DWORD dwPauseMs, TSharedProgress*) {
  return TPortHandlerClass::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, nullptr);
}

void TWeberBluhmPrinterHandlerClass::ArmForAnswer(int nTimeoutMs) {
  const char chStx = STX, chEtx = ETX;
  CPortReader& reader = Communicator().Reader();
  reader.m_nTimeout = nTimeoutMs;
  reader.SetResponseMarkers(OK_TEXT, 3, "", 0, FRAME_START_OR_PATTERN);
  reader.SetPatternBytes(&chStx, 1, &chEtx, 1);
}

DWORD TWeberBluhmPrinterHandlerClass::OnCallFunction(DWORD, DWORD dwParameter, DWORD, DWORD* pdwResult,
                                                     DWORD* pdwHandled) {
  *pdwHandled = 1;
  if (dwParameter <= 4) {
    // The driver's markers: the core's own work.
    *pdwHandled = 0;
    return 1;
  }
  if (!m_bJobOk) {
    // An error record answered the command and failed the job: the spooler offers the rest of the
    // job again and the job's end asks once more, but the command is not sent again. No answer can
    // come, and reading for one would wait a whole read time-out on a network port: the write
    // fails again as the error record made it fail.
    *pdwResult = 1;
    return 0;
  }
  CPortCommunicator& communicator = Communicator();
  switch (dwParameter) {
    case TParseHandlerWeberBluhm::COMMAND_EXECUTE:
      if (!communicator.Reader().IsArmed()) ArmForAnswer();
      return ReadCommandAnswer(true, pdwResult);
    case TParseHandlerWeberBluhm::COMMAND_ETX:
      if ((m_wSettingsMode == 0 && !(m_wSettingsFlags & NO_STATUS_QUERIES)) || m_bFormatStarted) {
        *pdwResult = 1;
        return 1;
      }
      if (!communicator.Reader().IsArmed()) {
        const char chStx = STX, chEtx = ETX;
        communicator.Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
        communicator.Reader().SetResponsePattern(&chStx, 1, &chEtx, 1, 5);
      }
      return ReadCommandAnswer(true, pdwResult);
    case TParseHandlerWeberBluhm::COMMAND_FORMAT:
      if (m_dwJobBytesSent < FORMAT_FIRST_BYTES || m_dwJobBytesSent > FORMAT_LAST_BYTES) {
        *pdwHandled = 0;
        return 1;
      }
      m_bFormatStarted = 1;
      if (!communicator.Reader().IsArmed()) ArmForAnswer(FORMAT_TIMEOUT_MS);
      return ReadCommandAnswer(false, pdwResult);
    default:
      return 1;
  }
}

DWORD TWeberBluhmPrinterHandlerClass::ReadCommandAnswer(bool bParse, DWORD* pdwResult) {
  switch (Communicator().Read()) {
    case COMM_IN_PROGRESS:
      *pdwResult = 0;  // not yet: the command is asked about again with the next data
      return 1;
    case COMM_COMPLETE:
      *pdwResult = 1;
      m_eCommandAnswer = ECommandAnswer::Given;
      if (!bParse) return 1;
      ParseWeberBluhmReply();
      return GetStatusCheckType() == CHECK_TYPE_JOB_DELIVERED || m_nErrorNumber == 0;
    default:
      *pdwResult = 1;
      m_eCommandAnswer = ECommandAnswer::Missed;
      return 0;
  }
}

void TWeberBluhmPrinterHandlerClass::ParseWeberBluhmReply() {
  const std::string strReply = Communicator().GetResponse(false);
  if (strReply.find('O') != std::string::npos) {
    m_nErrorNumber = 0;
    m_bJobOk = 1;
  }
  // The first STX x 'E' digit ETX; a record found after an "Ok" wins.
  for (size_t i = 0; i + 4 < strReply.size(); ++i) {
    if (strReply[i] != STX || strReply[i + 2] != 'E' || strReply[i + 4] != ETX) continue;
    const char chDigit = strReply[i + 3];
    if (chDigit >= '1' && chDigit <= '9') SetJobStatusText(ERROR_TEXTS[chDigit - '1']);
    m_nErrorNumber = static_cast<DWORD>(static_cast<BYTE>(chDigit) - '0');
    m_bJobOk = GetStatusCheckType() == CHECK_TYPE_JOB_DELIVERED ? 1 : 0;
    break;
  }
}

bool TWeberBluhmPrinterHandlerClass::Exchange() {
  for (;;) {
    switch (Communicator().SendRead()) {
      case COMM_IN_PROGRESS:
        continue;
      case COMM_COMPLETE:
        return true;
      default:
        return false;
    }
  }
}

std::vector<DWORD> TWeberBluhmPrinterHandlerClass::ParseHeads(const std::string& strAnswer) {
  std::vector<DWORD> vecHeads;
  for (size_t i = 0; i + 1 < strAnswer.size(); ++i) {
    const char ch = strAnswer[i];
    const DWORD dwCount = ch >= '0' && ch <= '9' ? static_cast<DWORD>(ch - '0') : 0;
    // A head past the eighth is not asked: its request could not name it by one digit, and the
    // block has no level for it.
    for (DWORD d = 0; d < dwCount && i + d < HEADS; ++d) vecHeads.push_back(static_cast<DWORD>(i) + d);
  }
  return vecHeads;
}

bool TWeberBluhmPrinterHandlerClass::ParseHeadRecord(const std::string& strData, DWORD dwHead,
                                                     TPrinterStatus* pStatus) {
  // The record line: back from the last CR, the line that holds fifteen separators; the record
  // starts one character before the fifteenth.
  size_t nEnd = strData.rfind('\r');
  if (nEnd == std::string::npos) return false;
  size_t nSeparators = 0, nStart = std::string::npos;
  for (size_t i = nEnd; i-- > 0;) {
    if (strData[i] == '\r') {
      nEnd = i;
      nSeparators = 0;
    } else if (strData[i] == ':' && ++nSeparators == RECORD_SEPARATORS) {
      if (i > 0) nStart = i - 1;  // a separator at the very start has no first field
      break;
    }
  }
  if (nStart == std::string::npos) return false;
  std::vector<std::string> vecFields;
  size_t nField = nStart;
  for (size_t i = nStart; i <= nEnd; ++i) {
    if (i == nEnd || strData[i] == ':') {
      vecFields.push_back(strData.substr(nField, i - nField));
      nField = i + 1;
    }
  }
  const std::string strName = JobNameFromField(vecFields[RECORD_JOB_NAME]);
  if (!vecFields[RECORD_JOB_NAME].empty()) {
    memset(pStatus->szJobName, 0, sizeof(pStatus->szJobName));
    memcpy(pStatus->szJobName, strName.data(), std::min(strName.size(), sizeof(pStatus->szJobName) - 1));
  }
  const int nState = ReadInt(vecFields[RECORD_STATE]);
  const int nLevel = ReadInt(vecFields[RECORD_LEVEL]);
  if (dwHead < HEADS)
    m_awLevels[dwHead] = nState == -1 && nLevel == 0 ? LEVEL_NONE : static_cast<WORD>(LEVEL_BASE + nLevel);
  return true;
}

DWORD TWeberBluhmPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD,
                                                           DWORD) {
  CPortCommunicator& communicator = Communicator();
  std::fill(std::begin(m_awLevels), std::end(m_awLevels), LEVEL_UNKNOWN);
  bool bReached = true;
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    communicator.Reset();
    communicator.Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;  // the format command's shorter wait is over
    communicator.Writer().Init(HEADS_REQUEST, sizeof(HEADS_REQUEST) - 1);
    communicator.Reader().SetResponseMarkers("\r", 1, " ", 1, FRAME_START_OR_PATTERN);
    communicator.Reader().SetPatternBytes(" ", 1, "\r", 1);
  }
  // The heads answer is a line of digits; anything else is not the printer's answer to it.
  const std::string strHeads = Exchange() ? communicator.GetResponse(false) : std::string();
  const size_t nLineEnd = strHeads.find('\r');
  if (nLineEnd != 0 && nLineEnd != std::string::npos &&
      strHeads.find_first_not_of("0123456789") == nLineEnd) {
    for (DWORD dwHead : ParseHeads(strHeads.substr(0, nLineEnd + 1))) {
      communicator.Reset();
      const char abRequest[] = {ESC, 'K', static_cast<char>('1' + dwHead), '\r', ESC, 'S', '1', '\r', ESC, '*', '\r'};
      communicator.Writer().Init(abRequest, sizeof(abRequest));
      communicator.Reader().SetResponseMarkers(":", 1, "\r", 1, FRAME_START_BEFORE_END_REST);
      if (!Exchange()) {
        bReached = false;
        break;
      }
      ParseHeadRecord(communicator.GetResponse(false), dwHead, pStatus);
    }
  } else {
    bReached = false;
  }
  WriteHeldStatus(pStatus);
  if (!bReached) WriteNotReached(*pStatus);
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return bReached ? 1 : 0;
}

void TWeberBluhmPrinterHandlerClass::WriteHeldStatus(TPrinterStatus* pStatus) {
  pStatus->anNativeCodes[0] = static_cast<SHORT>(m_nErrorNumber);
  pStatus->nStatusCode = static_cast<LONG>(m_nErrorNumber);
  std::copy(std::begin(m_awLevels), std::end(m_awLevels), pStatus->awLevels);
}

DWORD TWeberBluhmPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD*, BYTE, DWORD* pdwResult) {
  // The error number stays out of the handler's state word, whose values are the core's own: an
  // error record fails the job through the command's answer.
  *pdwResult = 1;
  // What the handler holds is the printer's word only once a command of the job was answered; until
  // then the check learnt nothing and the block says so.
  switch (m_eCommandAnswer) {
    case ECommandAnswer::Given: WriteHeldStatus(pStatus); break;
    case ECommandAnswer::Missed: WriteNotReached(*pStatus); break;
    case ECommandAnswer::None: pStatus->nStatusCode = STATUS_CODE_IN_PROGRESS; break;
  }
  return 1;
}
