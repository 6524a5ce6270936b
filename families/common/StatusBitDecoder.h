#pragma once
// The printers that answer with bit fields (TSC, Brother, MPCL): each set bit names a state with
// a status number and a text. The family walks its bits in the order its printer documents them
// and hands each set bit's row to the decoder.

#include "StatusBlockWriter.h"

#include <string>

struct TStatusBit {
  SHORT nNumber;
  const wchar_t* pszText;
  bool bStatusCode = true;  // the bit can become the block's status code
};

// Collects the rows of the set bits: their texts joined by ", " behind the prefix, their numbers
// into the block's native codes (numbers past the twelfth are dropped, their texts stay), and the
// first row that can be the status code as the status code. A reply came, so the status code
// starts at 0 (no "not reached" of an earlier poll stays).
class CStatusBitDecoder {
public:
  explicit CStatusBitDecoder(TPrinterStatus& status);

  // pszPrefix comes before the first row's text ("Error - "); later rows are joined by ", ".
  void Take(const TStatusBit& bit, const wchar_t* pszPrefix = L"");
  bool Empty() const { return m_pFirst == nullptr; }
  const TStatusBit* First() const { return m_pFirst; }
  const std::wstring& Text() const { return m_strText; }

private:
  CStatusBlockWriter m_Writer;
  std::wstring m_strText;
  const TStatusBit* m_pFirst = nullptr;
};
