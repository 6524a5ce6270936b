#pragma once
// The status application's side of the shared memory: the main table "QVM_MAIN" with one slot,
// and the slot's status block "QVM_PrinterStatus0" for one printer. The monitor publishes into
// the slot whose printer name is its own.

#include "PrinterStatus.h"

#include <windows.h>

class CStatusApplication {
public:
  explicit CStatusApplication(LPCWSTR pPrinter) {
    m_hMain = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"QVM_MAIN");
    auto* pMain = static_cast<BYTE*>(MapViewOfFile(m_hMain, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    const WORD awHead[] = {1092, 1};  // the table's mark, one slot
    memcpy(pMain, awHead, sizeof(awHead));
    pMain[4] = 1;  // in use
    UnmapViewOfFile(pMain);
    m_hSlot = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"QVM_PrinterStatus0");
    m_pSlot = static_cast<TPrinterStatus*>(MapViewOfFile(m_hSlot, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    m_pSlot->cbSize = PRINTER_STATUS_SIZE;
    m_pSlot->nStatusCode = 77;
    m_pSlot->dwApplicationWord = 0xABCD;
    lstrcpynW(m_pSlot->wszPrinterName, pPrinter, 256);
  }
  ~CStatusApplication() {
    UnmapViewOfFile(m_pSlot);
    CloseHandle(m_hSlot);
    CloseHandle(m_hMain);
  }
  CStatusApplication(const CStatusApplication&) = delete;
  CStatusApplication& operator=(const CStatusApplication&) = delete;

  const TPrinterStatus& Slot() const { return *m_pSlot; }

private:
  HANDLE m_hMain, m_hSlot;
  TPrinterStatus* m_pSlot;
};
