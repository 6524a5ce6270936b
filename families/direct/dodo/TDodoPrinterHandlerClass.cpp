#include "TDodoPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "TextFunctions.h"
#include "framed/zebra/TParseHandlerZebraHook.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const char STATUS_REQUEST[] = "^HS\r\n";
constexpr DWORD BIDI_DODO = 62;
constexpr int REPLY_LENGTH = 76;  // the three lines are complete once this many bytes came
constexpr size_t STATUS_LINES = 3;

struct THostStatusFlag {
  size_t nLine;   // 0: the first of the three lines, 1: the second
  size_t nField;  // counted without empty fields
  SHORT nNumber;
  bool bError;
  const wchar_t* pszMessage;
};

const THostStatusFlag HOST_STATUS_FLAGS[] = {
    {0, 1, 112, true, L"Tape is out"},
    {0, 2, 1, false, L"Printer is paused"},
    {0, 5, 3, true, L"Receive buffer is full"},
    {0, 10, 108, false, L"Under temperature"},
    {0, 11, 108, false, L"Over temperature"},
    {1, 2, 110, true, L"Head is up"},
    {1, 3, 111, true, L"Ribbon is out"},
};
static_assert(std::size(HOST_STATUS_FLAGS) <= PRINTER_STATUS_NATIVE_CODES, "every message has a slot");

// A status that stops the job data, or holds it back.
bool StopsJob(LONG nCode) {
  return (nCode >= 2 && nCode <= 8) || (nCode >= 102 && nCode <= 112) || (nCode >= 4101 && nCode <= 4107);
}
bool HoldsJob(LONG nCode) { return nCode == 1 || nCode == 4108; }

// The reply's STX...ETX lines, each from behind its STX to its ETX.
std::vector<std::pair<const char*, const char*>> HostStatusLines(const char* pszReply) {
  std::vector<std::pair<const char*, const char*>> vecLines;
  for (const char* p = pszReply; p;) {
    const char* pStx = strchr(p, STX);
    const char* pEtx = pStx ? strchr(pStx, ETX) : nullptr;
    if (!pEtx) break;
    vecLines.emplace_back(pStx + 1, pEtx);
    p = pEtx;
  }
  return vecLines;
}

// The fields of the two lines read, as split for decoding.
std::vector<std::string> StatusLineFields(const std::vector<std::pair<const char*, const char*>>& vecLines,
                                          size_t nLine) {
  const auto& [pBegin, pEnd] = vecLines[vecLines.size() - STATUS_LINES + nLine];
  return SplitString(std::string(pBegin, pEnd).c_str(), ',');
}

}  // namespace

TDodoPrinterHandlerClass::TDodoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {
  SetParseHandler(std::make_unique<TParseHandlerZebraHook>());
}

TDodoPrinterHandlerClass::~TDodoPrinterHandlerClass() = default;

void TDodoPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST) - 1);
  communicator.Reader().SetResponseMarkers(nullptr, REPLY_LENGTH, nullptr, 0, FRAME_BYTE_COUNT);
}

std::wstring TDodoPrinterHandlerClass::ParseHostStatus(const char* pszReply, TPrinterStatus* pStatus) {
  const auto vecLines = HostStatusLines(pszReply);
  std::wstring strText;
  CStatusBlockWriter writer(*pStatus);
  if (vecLines.size() >= STATUS_LINES) {
    const std::vector<std::string> vecFields[2] = {StatusLineFields(vecLines, 0), StatusLineFields(vecLines, 1)};
    for (const THostStatusFlag& flag : HOST_STATUS_FLAGS) {
      const std::vector<std::string>& vecLine = vecFields[flag.nLine];
      if (flag.nField >= vecLine.size() || vecLine[flag.nField] != "1") continue;
      strText += writer.Count() == 0 ? (flag.bError ? L"Error - " : L"Warning - ") : L", ";
      strText += flag.pszMessage;
      writer.Add(flag.nNumber);
    }
  }
  return strText.empty() ? L"Printing" : strText;
}

bool TDodoPrinterHandlerClass::IsHostStatus(const char* pszReply) {
  const auto vecLines = HostStatusLines(pszReply);
  if (vecLines.size() < STATUS_LINES) return false;
  for (size_t nLine = 0; nLine < 2; ++nLine)
    for (const std::string& strField : StatusLineFields(vecLines, nLine))
      if (strField.find_first_not_of("0123456789") != std::string::npos) return false;
  return true;
}

DWORD TDodoPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  std::string strReply;
  const EExchangeStep eStep = StepExchange(pStatus, strReply, EStepReport::BlockOnly);
  if (eStep != EExchangeStep::Reply) return eStep == EExchangeStep::Waiting ? 1 : 0;
  if (strReply.empty()) return 1;
  if (!IsHostStatus(strReply.c_str())) {
    // Bytes that are no host status tell nothing of the printer: never "Printing" from them.
    SetLastError(ERROR_READ_FAULT);
    WriteNotReached(*pStatus);
    return 0;
  }
  SetJobStatusText(ParseHostStatus(strReply.c_str(), pStatus).c_str());
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  dwDone = 1;
  return 1;
}

DWORD TDodoPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                     DWORD dwBiDirType, DWORD dwVersion) {
  if (dwBiDirType != BIDI_DODO) return 0;
  Communicator().Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}

DWORD TDodoPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                              BYTE nMode, DWORD* pdwResult) {
  *pdwResult = 1;
  if (nMode != 2) {
    // Only the job-information record asks the printer; the rest of the job sees the last status.
    // The core's state word is its own: a stored status code is no activity.
    *pStatus = m_PrinterStatus;
    return 1;
  }
  if (dwBiDirType != BIDI_DODO) return 1;
  *pdwResult = 0;
  if (PollStatus(pStatus, pdwActivity, *pdwResult) == 0) {
    SetJobStatusText(NOT_ACCESSIBLE_TEXT);
    *pdwActivity = ACTIVITY_PRINTER_ERROR;
    return 1;
  }
  if (*pdwResult == 0) return 1;  // the reply is still awaited
  if (HoldsJob(pStatus->nStatusCode)) {
    *pdwResult = 0;
  } else if (StopsJob(pStatus->nStatusCode)) {
    *pdwActivity = ACTIVITY_PRINTER_ERROR;
    *pdwResult = 0;
  }
  return 1;
}
