#include "StatusBlockWriter.h"

void WriteNotReached(TPrinterStatus& status) {
  status.nStatusCode = STATUS_CODE_NO_ANSWER;
  status.anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_NO_ANSWER);
}

CStatusBlockWriter::CStatusBlockWriter(TPrinterStatus& status, size_t nFirstSlot)
    : m_Status(status), m_nFirstSlot(nFirstSlot), m_nSlot(nFirstSlot) {}

bool CStatusBlockWriter::Add(SHORT nCode) {
  if (m_nSlot >= PRINTER_STATUS_NATIVE_CODES) return false;
  m_Status.anNativeCodes[m_nSlot++] = nCode;
  return true;
}

bool CStatusBlockWriter::AddOnce(SHORT nCode) {
  for (size_t i = m_nFirstSlot; i < m_nSlot; ++i)
    if (m_Status.anNativeCodes[i] == nCode) return false;
  return Add(nCode);
}

void CStatusBlockWriter::TakeStatusCodeFromFirst() { m_Status.nStatusCode = m_Status.anNativeCodes[0]; }

void CStatusBlockWriter::SetStatusCodeOnce(LONG nCode) {
  if (m_bStatusCodeSet) return;
  m_Status.nStatusCode = nCode;
  m_bStatusCodeSet = true;
}

void CStatusBlockWriter::WriteWideSlot(TPrinterStatus& status, size_t nSlot, WORD wValue) {
  static_assert(offsetof(TPrinterStatus, awLevels) ==
                offsetof(TPrinterStatus, anNativeCodes) + sizeof(TPrinterStatus::anNativeCodes));
  if (nSlot < PRINTER_STATUS_NATIVE_CODES)
    status.anNativeCodes[nSlot] = static_cast<SHORT>(wValue);
  else if (nSlot < WIDE_SLOTS)
    status.awLevels[nSlot - PRINTER_STATUS_NATIVE_CODES] = wValue;
}
