#include "TMPCLPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "CMPCLPortReader.h"
#include "StatusBitDecoder.h"
#include "TParseHandlerMPCL.h"

#include <iterator>
#include <string>

namespace {

const char STATUS_QUERY[] = {ENQ};
const char FOLLOW_UP[] = "{J,4}";
constexpr int FOLLOW_UP_TIMEOUT_MS = 4000;
constexpr LONG STATUS_ONLINE_DATA_ERROR = 6;
constexpr LONG STATUS_NO_STATUS = 12;  // the printer answered "??"

// By bit, 0 to 5, for the first and the second status character; only errors become the status
// code.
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
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {
  SetParseHandler(std::make_unique<TParseHandlerMPCL>());
}

TMPCLPrinterHandlerClass::~TMPCLPrinterHandlerClass() = default;

CPortReader* TMPCLPrinterHandlerClass::CreatePortReader() {
  return new CMPCLPortReader(m_pSystem.get(), m_hPort, this);
}

void TMPCLPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  CPortReader& reader = communicator.Reader();
  if (m_bFollowUp) {
    communicator.Writer().Init(FOLLOW_UP, sizeof(FOLLOW_UP) - 1);
    reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    reader.m_nExpectedState = CMPCLPortReader::EXPECT_FOLLOW_UP;
    reader.m_nTimeout = FOLLOW_UP_TIMEOUT_MS;
  } else {
    communicator.Writer().Init(STATUS_QUERY, sizeof(STATUS_QUERY));
    reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    reader.m_nExpectedState = CMPCLPortReader::EXPECT_STATUS;
    reader.m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  }
}

bool TMPCLPrinterHandlerClass::AbandonExchanges() {
  m_bFollowUp = false;
  return TDirectQueryHandlerClass::AbandonExchanges();
}

bool TMPCLPrinterHandlerClass::DecodeStatus(BYTE nFirst, BYTE nSecond, TPrinterStatus* pStatus) {
  CStatusBitDecoder decoder(*pStatus);
  if (nFirst == '?' && nSecond == '?') {
    pStatus->anNativeCodes[0] = STATUS_NO_STATUS;
    pStatus->nStatusCode = STATUS_NO_STATUS;
    SetJobStatusText(L"");
    return false;
  }
  for (size_t nBit = std::size(FIRST_CHARACTER); nBit-- > 0;) {
    if (nFirst & (1u << nBit)) decoder.Take(FIRST_CHARACTER[nBit]);
    if (nSecond & (1u << nBit)) decoder.Take(SECOND_CHARACTER[nBit]);
  }
  SetJobStatusText(decoder.Text().c_str());
  return pStatus->nStatusCode == 0;
}

DWORD TMPCLPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  DWORD dwResult = 0;
  std::string strFrame;
  if (!m_bFollowUp) {
    switch (StepExchange(pStatus, strFrame)) {
      case EExchangeStep::Waiting:
        dwResult = 1;
        break;
      case EExchangeStep::Reply:
        dwDone = 1;
        if (strFrame.size() >= 2)
          dwDone = dwResult = DecodeStatus(static_cast<BYTE>(strFrame[0]), static_cast<BYTE>(strFrame[1]), pStatus);
        break;
      case EExchangeStep::Failed:
        break;
    }
  }
  if (pStatus->nStatusCode != STATUS_ONLINE_DATA_ERROR && !m_bFollowUp) return dwResult;

  // After an online data error the printer is sent "{J,4}"; its answer only has to come.
  dwDone = 0;
  m_bFollowUp = true;
  if (StepExchange(pStatus, strFrame, EStepReport::Quiet) != EExchangeStep::Waiting) m_bFollowUp = false;
  return 1;
}

bool TMPCLPrinterHandlerClass::IsQueryAnswered(DWORD dwPoll, DWORD dwDone, const TPrinterStatus& status) {
  // One "{J,4}" exchange per query: a printer that keeps reporting its data error must not hold
  // the query for ever.
  return dwPoll == 0 || dwDone != 0 || (status.nStatusCode == STATUS_ONLINE_DATA_ERROR && !m_bFollowUp);
}

DWORD TMPCLPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE,
                                              DWORD* pdwResult) {
  DWORD dwDone = 0;
  const DWORD dwPoll = PollStatus(pStatus, pdwActivity, dwDone);
  if (dwPoll == 0) {
    // A finished poll: an error (or a printer not reached) stops the job data; "no status" lets
    // the job go on.
    if (pStatus->nStatusCode != STATUS_NO_STATUS) *pdwActivity = ACTIVITY_PRINTER_ERROR;
    *pdwResult = pStatus->nStatusCode == STATUS_NO_STATUS;
  } else {
    // Go on once the status was read without error; wait while a reply is awaited.
    *pdwResult = dwDone;
  }
  return dwPoll;
}
