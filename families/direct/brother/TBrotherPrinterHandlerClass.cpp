#include "TBrotherPrinterHandlerClass.h"

#include <array>

namespace {

constexpr int BLOCK_SIZE = 32;
constexpr BYTE STATUS_REQUEST[] = {0x1B, 'i', 'S'};

struct TErrorBit {
  SHORT nNumber;
  const wchar_t* pszText;
};

// By bit, lowest first: error information 1 and error information 2.
constexpr std::array<std::array<TErrorBit, 8>, 2> ERROR_BITS = {{
    {{{3, L"Out of paper"},
      {3, L"Out of paper"},
      {2, L"Cutter jam"},
      {5, L"Not used"},
      {-3, L"Printing"},
      {8, L"Printer turned off"},
      {10, L"High voltage adapter"},
      {11, L"Fan motor error"}}},
    {{{3, L"Out of paper"},
      {1, L"Expansion buffer full"},
      {4, L"Communication error"},
      {6, L"Communication buffer full"},
      {7, L"Cover open"},
      {9, L"Cancel key"},
      {3, L"Out of paper"},
      {12, L"System error"}}},
}};

}  // namespace

bool CBrotherPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (!pBuffer || nReceived < BLOCK_SIZE) return false;
  for (int p = nReceived - BLOCK_SIZE; p >= 0; --p) {
    if (pBuffer[p] == 0x80 && pBuffer[p + 1] == BLOCK_SIZE && pBuffer[p + 2] == 'B' && pBuffer[p + 5] == '0') {
      m_nFrameStart = p + 8;
      m_nFrameEnd = p + 10;
      return true;
    }
  }
  return false;
}

void TParseHandlerBrother::RegisterCommands() { RegisterShortDriverMarkers(); }

bool TParseHandlerBrother::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                            DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 13);
}

std::wstring DecodeBrotherErrors(BYTE byError1, BYTE byError2, TPrinterStatus* pStatus) {
  std::wstring strText;
  size_t nNumbers = 0;
  auto handle = [&](const TErrorBit& entry) {
    strText += strText.empty() ? L"Error - " : L", ";
    strText += entry.pszText;
    if (!pStatus) return;
    // Up to sixteen bits may be set; numbers past the block's twelve are left out, their texts stay.
    if (nNumbers < PRINTER_STATUS_NATIVE_CODES) pStatus->anNativeCodes[nNumbers++] = entry.nNumber;
    if (pStatus->nStatusCode == 0) pStatus->nStatusCode = entry.nNumber;
  };
  for (int nBit = 0; nBit < 8; ++nBit) {
    if (byError1 & (1 << nBit)) handle(ERROR_BITS[0][nBit]);
    if (byError2 & (1 << nBit)) handle(ERROR_BITS[1][nBit]);
  }
  return strText;
}

TBrotherPrinterHandlerClass::TBrotherPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerBrother>());
}

bool TBrotherPrinterHandlerClass::DecodeErrors(BYTE byError1, BYTE byError2, TPrinterStatus* pStatus,
                                               DWORD& dwPrinterState) {
  const std::wstring strText = DecodeBrotherErrors(byError1, byError2, pStatus);
  if (strText.empty()) {
    SetJobStatusText(L"Printing");
    return true;
  }
  dwPrinterState = 0;
  SetJobStatusText(strText.c_str());
  return false;
}

DWORD TBrotherPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwDone, DWORD* pdwActivity) {
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    if (pStatus) pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    *pdwDone = 1;
    SetJobStatusText(L"Printing - Port does not support bidirectional communication");
    return 1;
  }
  if (!m_pCommunicator) {
    m_pCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CBrotherPortReader(m_pSystem.get(), m_hPort, this), this);
  }
  CPortReader& reader = m_pCommunicator->Reader();
  if (!reader.IsArmed() || !m_pCommunicator->Writer().IsPending()) {
    m_pCommunicator->Reset();  // a half-started exchange is dropped, never queued twice
    m_pCommunicator->Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST));
    reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    reader.m_nExpectedState = -1;
  }
  switch (m_pCommunicator->SendRead()) {
    case COMM_IN_PROGRESS:
      if (pStatus) pStatus->nStatusCode = pStatus->anNativeCodes[0] = -9;
      *pdwDone = 0;
      SetJobStatusText(L"Status detection in progress.");
      return 1;
    case COMM_COMPLETE: {
      const std::string strFrame = m_pCommunicator->GetResponse(true);
      if (strFrame.size() < 2) {
        *pdwDone = 0;
        return 0;
      }
      DWORD dwPrinterState = 2;
      const bool bOk = DecodeErrors(static_cast<BYTE>(strFrame[0]), static_cast<BYTE>(strFrame[1]), pStatus,
                                    dwPrinterState);
      if (dwPrinterState == 0 && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      *pdwDone = bOk ? 1 : 0;
      return *pdwDone;
    }
    default:
      if (pStatus) pStatus->nStatusCode = pStatus->anNativeCodes[0] = -1;
      SetJobStatusText(L"Error - Not Accessible");
      *pdwDone = 0;
      return 0;
  }
}

DWORD TBrotherPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD, DWORD) {
  DWORD dwDone = 0;
  const DWORD dwResult = PollStatus(pStatus, &dwDone, nullptr);
  if (pStatus) *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwResult;
}

DWORD TBrotherPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE,
                                                 DWORD* pdwResult) {
  DWORD dwDone = 0;
  return PollStatus(pStatus, pdwResult ? pdwResult : &dwDone, pdwActivity);
}

DWORD TBrotherPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  return pPortName && (wcsncmp(pPortName, L"COM", 3) == 0 || wcsncmp(pPortName, L"USB", 3) == 0);
}

DWORD TBrotherPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 1;
}

DWORD TBrotherPrinterHandlerClass::GetPacketDelay(DWORD, DWORD) { return 0; }
