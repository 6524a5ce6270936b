/*
 * Queries Brother label printers with ESC 'i' 'S' and decodes the two error bytes of the status
 * block they answer with. CBrotherPortReader frames those bytes from the last whole block
 * received. PollStatus steps the exchange and hands the bytes to DecodeErrors, which maps each set
 * bit through ERROR_BITS into native codes and a job text and reports an error back as printer
 * state 0.
 */
#include "TBrotherPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "StatusBitDecoder.h"

#include <array>

namespace {

constexpr int BLOCK_SIZE = 32;
constexpr char STATUS_REQUEST[] = {ESC, 'i', 'S'};

// By bit, lowest first: error information 1 and error information 2.
constexpr std::array<std::array<TStatusBit, 8>, 2> ERROR_BITS = {{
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
  // Starting at nReceived - BLOCK_SIZE keeps every candidate block inside the buffer, and going
  // down finds the last one; with 40 bytes received, p runs from 8 to 0.
  for (int p = nReceived - BLOCK_SIZE; p >= 0; --p) {
    if (pBuffer[p] == 0x80 && pBuffer[p + 1] == BLOCK_SIZE && pBuffer[p + 2] == 'B' && pBuffer[p + 5] == '0') {
      // Bytes 8 and 9 of the block, the two error-information bytes, become the frame.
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
  // A null pStatus still gets its text; the codes then go to this throwaway block.
  TPrinterStatus ignored{};
  CStatusBitDecoder decoder(pStatus ? *pStatus : ignored);
  // The bytes are taken bit by bit in turn, which fixes the code order: byError1 0x01 and byError2
  // 0x02 give Out of paper (3), then Expansion buffer full (1).
  for (int nBit = 0; nBit < 8; ++nBit) {
    if (byError1 & (1 << nBit)) decoder.Take(ERROR_BITS[0][nBit], L"Error - ");
    if (byError2 & (1 << nBit)) decoder.Take(ERROR_BITS[1][nBit], L"Error - ");
  }
  return decoder.Text();
}

TBrotherPrinterHandlerClass::TBrotherPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerBrother>());
}

bool TBrotherPrinterHandlerClass::DecodeErrors(BYTE byError1, BYTE byError2, TPrinterStatus* pStatus,
                                               DWORD& dwPrinterState) {
  const std::wstring strText = DecodeBrotherErrors(byError1, byError2, pStatus);
  // No set bit means no error: the job text is "Printing" and dwPrinterState keeps the caller's
  // value.
  if (strText.empty()) {
    SetJobStatusText(L"Printing");
    return true;
  }
  dwPrinterState = 0;
  SetJobStatusText(strText.c_str());
  return false;
}

CPortReader* TBrotherPrinterHandlerClass::CreatePortReader() {
  return new CBrotherPortReader(m_pSystem.get(), m_hPort, this);
}

void TBrotherPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST));
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nExpectedState = -1;
}

DWORD TBrotherPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    // The block's code says it too: a check on such a port learns that, never a "ready".
    pStatus->nStatusCode = pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    // Done, so the job data go on although nothing was asked.
    dwDone = 1;
    SetJobStatusText(L"Printing - Port does not support bidirectional communication");
    return 1;
  }
  std::string strFrame;
  dwDone = 0;
  switch (StepExchange(pStatus, strFrame)) {
    case EExchangeStep::Waiting:
      // Every waiting step overwrites the block with the in-progress code.
      pStatus->nStatusCode = pStatus->anNativeCodes[0] = STATUS_CODE_IN_PROGRESS;
      return 1;
    case EExchangeStep::Reply: {
      // A reply frame with fewer than the two error bytes ends the poll without decoding.
      if (strFrame.size() < 2) return 0;
      // Any nonzero start works; only DecodeErrors sets 0, and only on a reported error.
      DWORD dwPrinterState = 2;
      const bool bOk = DecodeErrors(static_cast<BYTE>(strFrame[0]), static_cast<BYTE>(strFrame[1]), pStatus,
                                    dwPrinterState);
      if (dwPrinterState == 0 && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      // Returns dwDone itself: 1 after a clean reply, 0 after an error reply.
      dwDone = bOk ? 1 : 0;
      return dwDone;
    }
    default:
      return 0;
  }
}

DWORD TBrotherPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  // Only names starting with "COM" or "USB", matched case-sensitively, count as bidirectional; the
  // type argument is not used.
  return pPortName && (wcsncmp(pPortName, L"COM", 3) == 0 || wcsncmp(pPortName, L"USB", 3) == 0);
}
