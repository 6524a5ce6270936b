#include "TDodoPrinterHandlerClass.h"

#include "TextFunctions.h"
#include "framed/zebra/TParseHandlerZebraHook.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const char STATUS_REQUEST[] = "^HS\r\n";
constexpr DWORD BIDI_DODO = 62;
constexpr int READ_BUFFER_SIZE = 1024;
constexpr int REPLY_LENGTH = 76;  // the three lines are complete once this many bytes came
constexpr size_t STATUS_LINES = 3;
constexpr char STX = 0x02, ETX = 0x03;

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

}  // namespace

TDodoPrinterHandlerClass::TDodoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerZebraHook>());
}

TDodoPrinterHandlerClass::~TDodoPrinterHandlerClass() = default;

DWORD TDodoPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 1;
}

CPortCommunicator& TDodoPrinterHandlerClass::Communicator() {
  if (!m_pPortCommunicator)
    m_pPortCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CPortReader(m_pSystem.get(), m_hPort, this, READ_BUFFER_SIZE), this);
  return *m_pPortCommunicator;
}

std::wstring TDodoPrinterHandlerClass::ParseHostStatus(const char* pszReply, TPrinterStatus* pStatus) {
  std::vector<std::pair<const char*, const char*>> vecLines;  // from behind STX to ETX
  for (const char* p = pszReply; p;) {
    const char* pStx = strchr(p, STX);
    const char* pEtx = pStx ? strchr(pStx, ETX) : nullptr;
    if (!pEtx) break;
    vecLines.emplace_back(pStx + 1, pEtx);
    p = pEtx;
  }
  std::wstring strText;
  size_t nMessages = 0;
  if (vecLines.size() >= STATUS_LINES) {
    std::vector<std::string> vecFields[2];
    for (size_t nLine = 0; nLine < std::size(vecFields); ++nLine) {
      const auto& [pBegin, pEnd] = vecLines[vecLines.size() - STATUS_LINES + nLine];
      vecFields[nLine] = SplitString(std::string(pBegin, pEnd).c_str(), ',');
    }
    for (const THostStatusFlag& flag : HOST_STATUS_FLAGS) {
      const std::vector<std::string>& vecLine = vecFields[flag.nLine];
      if (flag.nField >= vecLine.size() || vecLine[flag.nField] != "1") continue;
      pStatus->anNativeCodes[nMessages] = flag.nNumber;
      strText += nMessages == 0 ? (flag.bError ? L"Error - " : L"Warning - ") : L", ";
      strText += flag.pszMessage;
      ++nMessages;
    }
  }
  return strText.empty() ? L"Printing" : strText;
}

DWORD TDodoPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD& dwDone) {
  CPortCommunicator& communicator = Communicator();
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    communicator.Reset();  // a half-dropped exchange must not make the writer refuse the request
    communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST) - 1);
    communicator.Reader().SetResponseMarkers(nullptr, REPLY_LENGTH, nullptr, 0, FRAME_BYTE_COUNT);
  }
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      return 1;
    case COMM_COMPLETE:
      break;
    default:
      return 0;
  }
  const std::string strReply = communicator.GetResponse(true);
  if (strReply.empty()) return 1;
  SetJobStatusText(ParseHostStatus(strReply.c_str(), pStatus).c_str());
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  dwDone = 1;
  return 1;
}

DWORD TDodoPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                     DWORD dwBiDirType, DWORD) {
  if (dwBiDirType != BIDI_DODO) return 0;
  Communicator().Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  DWORD dwPoll, dwDone = 0;
  do {
    dwPoll = PollStatus(pStatus, dwDone);
  } while (dwPoll == 1 && dwDone == 0);
  if (dwPoll == 0) pStatus->anNativeCodes[0] = -1;  // the printer was not reached
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwPoll;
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
  if (PollStatus(pStatus, *pdwResult) == 0) {
    pStatus->anNativeCodes[0] = -1;
    pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
    SetJobStatusText(L"Error - Not Accessible");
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
