#include "TMPCLPrinterHandlerClass.h"

#include "CMPCLPortReader.h"
#include "TParseHandlerMPCL.h"

#include <iterator>
#include <string>

namespace {

const char STATUS_QUERY[] = {0x05};  // ENQ
const char FOLLOW_UP[] = "{J,4}";
constexpr int FOLLOW_UP_TIMEOUT_MS = 4000;
constexpr LONG STATUS_ONLINE_DATA_ERROR = 6;
constexpr LONG STATUS_NO_STATUS = 12;  // the printer answered "??"

struct TStatusBit {
  SHORT nNumber;
  const wchar_t* pszText;
  bool bError;
};

// By bit, 0 to 5, for the first and the second status character.
const TStatusBit FIRST_CHARACTER[] = {
    {0, L"Online", false},       {1, L"Active", false},
    {2, L"Busy", false},         {6, L"Online data error", true},
    {8, L"Operator correctable error", true}, {10, L"Hardware failure", true},
};
const TStatusBit SECOND_CHARACTER[] = {
    {4, L"Online error", true},  {3, L"Stock error", true},
    {5, L"Ribbon error", true},  {7, L"Waiting to dispense label", true},
    {9, L"Format error", true},  {11, L"Low battery", false},
};
static_assert(std::size(FIRST_CHARACTER) == std::size(SECOND_CHARACTER));

}  // namespace

TMPCLPrinterHandlerClass::TMPCLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerMPCL>());
}

TMPCLPrinterHandlerClass::~TMPCLPrinterHandlerClass() = default;

DWORD TMPCLPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 1;
}

CPortCommunicator& TMPCLPrinterHandlerClass::Communicator() {
  if (!m_pPortCommunicator)
    m_pPortCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CMPCLPortReader(m_pSystem.get(), m_hPort, this), this);
  return *m_pPortCommunicator;
}

void TMPCLPrinterHandlerClass::StartExchange(const char* pRequest, DWORD cbRequest, int nExpectedState,
                                             int nTimeout) {
  CPortCommunicator& communicator = Communicator();
  if (communicator.Reader().IsArmed() && communicator.Writer().IsPending()) return;
  communicator.Reset();  // a half-dropped exchange must not make the writer refuse the request
  communicator.Writer().Init(pRequest, cbRequest);
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nExpectedState = nExpectedState;
  communicator.Reader().m_nTimeout = nTimeout;
}

bool TMPCLPrinterHandlerClass::DecodeStatus(BYTE nFirst, BYTE nSecond, TPrinterStatus* pStatus) {
  if (nFirst == '?' && nSecond == '?') {
    pStatus->anNativeCodes[0] = STATUS_NO_STATUS;
    pStatus->nStatusCode = STATUS_NO_STATUS;
    SetJobStatusText(L"");
    return false;
  }
  std::wstring strText;
  size_t nCodes = 0;
  auto take = [&](const TStatusBit& entry) {
    if (!strText.empty()) strText += L", ";
    strText += entry.pszText;
    if (nCodes < std::size(pStatus->anNativeCodes)) pStatus->anNativeCodes[nCodes++] = entry.nNumber;
    if (pStatus->nStatusCode == 0 && entry.bError) pStatus->nStatusCode = entry.nNumber;
  };
  for (size_t nBit = std::size(FIRST_CHARACTER); nBit-- > 0;) {
    if (nFirst & (1u << nBit)) take(FIRST_CHARACTER[nBit]);
    if (nSecond & (1u << nBit)) take(SECOND_CHARACTER[nBit]);
  }
  SetJobStatusText(strText.c_str());
  return pStatus->nStatusCode == 0;
}

DWORD TMPCLPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD& dwDone) {
  CPortCommunicator& communicator = Communicator();
  DWORD dwResult = 0;
  if (!m_bFollowUp) {
    StartExchange(STATUS_QUERY, sizeof(STATUS_QUERY), CMPCLPortReader::EXPECT_STATUS, DEFAULT_READ_TIMEOUT_MS);
    switch (communicator.SendRead()) {
      case COMM_IN_PROGRESS:
        SetJobStatusText(L"Status detection in progress.");
        dwResult = 1;
        break;
      case COMM_COMPLETE: {
        dwDone = 1;
        const std::string strFrame = communicator.GetResponse(true);
        if (strFrame.size() >= 2)
          dwDone = dwResult = DecodeStatus(static_cast<BYTE>(strFrame[0]), static_cast<BYTE>(strFrame[1]), pStatus);
        break;
      }
      case COMM_SEND_FAILED:
        SetJobStatusText(L"Error - Not Accessible.");
        break;
      case COMM_READ_FAILED:
        SetJobStatusText(L"Error - Not Accessible");
        break;
    }
  }
  if (pStatus->nStatusCode != STATUS_ONLINE_DATA_ERROR && !m_bFollowUp) return dwResult;

  // After an online data error the printer is sent "{J,4}"; its answer only has to come.
  dwDone = 0;
  m_bFollowUp = true;
  StartExchange(FOLLOW_UP, sizeof(FOLLOW_UP) - 1, CMPCLPortReader::EXPECT_FOLLOW_UP, FOLLOW_UP_TIMEOUT_MS);
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      return 1;
    case COMM_COMPLETE:
    case COMM_SEND_FAILED:
    case COMM_READ_FAILED:
      m_bFollowUp = false;
      return 1;
    default:
      return 0;
  }
}

DWORD TMPCLPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD, DWORD) {
  DWORD dwPoll, dwDone = 0;
  do {
    dwPoll = PollStatus(pStatus, dwDone);
    // One "{J,4}" exchange per query: a printer that keeps reporting its data error must not hold
    // the query for ever.
    if (pStatus->nStatusCode == STATUS_ONLINE_DATA_ERROR && !m_bFollowUp) break;
  } while (dwPoll > 0 && dwDone == 0);
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwPoll;
}

DWORD TMPCLPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE,
                                              DWORD* pdwResult) {
  DWORD dwDone = 0;
  const DWORD dwPoll = PollStatus(pStatus, dwDone);
  if (dwPoll == 0) {
    // A finished poll: an error stops the job data; "no status" lets the job go on.
    if (pStatus->nStatusCode != STATUS_NO_STATUS) *pdwActivity = ACTIVITY_PRINTER_ERROR;
    *pdwResult = pStatus->nStatusCode == STATUS_NO_STATUS;
  } else {
    // Go on once the status was read without error; wait while a reply is awaited.
    *pdwResult = dwDone;
  }
  return dwPoll;
}
