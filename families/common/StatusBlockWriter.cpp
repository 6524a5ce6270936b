/*
 * Fills a printer status block: the free functions put one sentinel into both the status code and
 * native slot 0, the writer appends native codes from a first slot up to
 * PRINTER_STATUS_NATIVE_CODES and sets the status code at most once, and the static helpers
 * address the native codes and the levels as one run of WORD slots.
 */
#include "StatusBlockWriter.h"

#include "Exception.h"

#include <cstddef>

void WriteNotReached(TPrinterStatus& status) {
  status.nStatusCode = STATUS_CODE_NO_ANSWER;
  status.anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_NO_ANSWER);
}

void WriteNotBidirectional(TPrinterStatus& status) {
  status.nStatusCode = STATUS_CODE_NOT_BIDIRECTIONAL;
  status.anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_NOT_BIDIRECTIONAL);
}

CStatusBlockWriter::CStatusBlockWriter(TPrinterStatus& status, size_t nFirstSlot)
    : m_Status(status), m_nFirstSlot(nFirstSlot), m_nSlot(nFirstSlot) {}

bool CStatusBlockWriter::Add(SHORT nCode) {
  if (m_nSlot >= PRINTER_STATUS_NATIVE_CODES) return false;
  m_Status.anNativeCodes[m_nSlot++] = nCode;
  return true;
}

// Only slots this writer filled are searched, so a code the engine put in front of m_nFirstSlot
// does not count as a duplicate.
bool CStatusBlockWriter::AddOnce(SHORT nCode) {
  for (size_t i = m_nFirstSlot; i < m_nSlot; ++i)
    if (m_Status.anNativeCodes[i] == nCode) return false;
  return Add(nCode);
}

// Reads slot 0 whatever the first slot is, and does not mark the status code as set for
// SetStatusCodeOnce.
void CStatusBlockWriter::TakeStatusCodeFromFirst() { m_Status.nStatusCode = m_Status.anNativeCodes[0]; }

void CStatusBlockWriter::SetStatusCodeOnce(LONG nCode) {
  if (m_bStatusCodeSet) return;
  m_Status.nStatusCode = nCode;
  m_bStatusCodeSet = true;
}

WORD& CStatusBlockWriter::WideSlot(TPrinterStatus& status, size_t nSlot) {
  // Slots past the native codes reach awLevels only because the two arrays are adjacent; with
  // twelve native codes, slot 13 is awLevels[1].
  static_assert(offsetof(TPrinterStatus, awLevels) ==
                offsetof(TPrinterStatus, anNativeCodes) + sizeof(TPrinterStatus::anNativeCodes));
  AssertOrThrow(nSlot < WIDE_SLOTS, "nSlot < WIDE_SLOTS", "StatusBlockWriter", __LINE__,
                "CStatusBlockWriter::WideSlot");
  if (nSlot < PRINTER_STATUS_NATIVE_CODES) return reinterpret_cast<WORD&>(status.anNativeCodes[nSlot]);
  return status.awLevels[nSlot - PRINTER_STATUS_NATIVE_CODES];
}

void CStatusBlockWriter::WriteWideSlot(TPrinterStatus& status, size_t nSlot, WORD wValue) {
  if (nSlot < WIDE_SLOTS) WideSlot(status, nSlot) = wValue;
}
