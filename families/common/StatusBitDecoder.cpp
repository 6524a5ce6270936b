/*
 * Builds a printer status from set bits. The constructor clears the status code; each Take then
 * appends a bit's text and number, and only the first bit that can be the status code sets it.
 */
#include "StatusBitDecoder.h"

CStatusBitDecoder::CStatusBitDecoder(TPrinterStatus& status) : m_Writer(status) { status.nStatusCode = 0; }

void CStatusBitDecoder::Take(const TStatusBit& bit, const wchar_t* pszPrefix) {
  if (!m_pFirst) {
    m_pFirst = &bit;
    m_strText = pszPrefix;
  } else {
    m_strText += L", ";
  }
  m_strText += bit.pszText;
  m_Writer.Add(bit.nNumber);
  if (bit.bStatusCode) m_Writer.SetStatusCodeOnce(bit.nNumber);
}
