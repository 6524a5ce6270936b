/*
 * Reads away what the printer sent back, but only in mode 6: up to DRAIN_READS reads within
 * DRAIN_MS, stopping at the first read that brings bytes, whose content is dropped.
 */
#include "TLeibPrinterHandlerClass.h"

#include "System.h"
#include "TParseHandlerLeib.h"

#include <vector>

namespace {

constexpr BYTE MODE_DRAIN = 6;  // the marker ESC "##" 06

}  // namespace

TLeibPrinterHandlerClass::TLeibPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerLeib>());
  SetParseHandler2(std::make_unique<TParseHandlerLeib>());
}

DWORD TLeibPrinterHandlerClass::RequestStatus(TPrinterStatus*, DWORD, DWORD*, BYTE nMode, DWORD*) {
  if (nMode == STATUS_MODE_STATUS_MARKER || nMode == STATUS_MODE_END_OF_JOB) return 0;
  if (nMode != MODE_DRAIN) return 1;
  // The answers are discarded: one read that brings any is enough.
  std::vector<BYTE> vecBuffer(DRAIN_BUFFER_SIZE, 0);
  const DWORD dwStart = m_pSystem->GetTickCount();
  // Whichever bound comes first ends the drain: five empty reads can end it before 100 ms, and a
  // slow port ends it at 100 ms after fewer reads.
  for (DWORD dwReads = 0; dwReads < DRAIN_READS && m_pSystem->GetTickCount() - dwStart < DRAIN_MS; ++dwReads) {
    DWORD cbRead = 0;
    // A failed read counts like an empty one and is retried at once, without a pause.
    if (m_pSystem->ReadPort(m_hPort, vecBuffer.data(), DRAIN_BUFFER_SIZE, &cbRead) && cbRead != 0) break;
  }
  return 1;
}
