/*
 * Reads the installation's total print count from the getPrintCount element and hands it to a
 * virtual store step, so a derived query can file the same count under another value.
 */
#include "CMperiaTotalPrintCount.h"

#include "xml/NumberText.h"

DWORD CMperiaTotalPrintCount::ParseDocument(const pugi::xml_document& document, TStatusResult& result,
                                            TMperiaStatusResult&) {
  const pugi::xml_node count = document.child(L"response").child(L"getPrintCount");
  if (!count) return ReportMissing(result, document, "<getPrintCount>");
  std::string strCount;
  // Only ASCII can be a digit: any other character ends the number.
  for (wchar_t ch : FirstText(count)) strCount += ch < 0x80 ? static_cast<char>(ch) : '?';
  StoreCount(ReadCounter32(strCount), result);
  return SENDER_DONE;
}

// The count is stored as an unsigned 32-bit value under TotalPrintCount.
void CMperiaTotalPrintCount::StoreCount(DWORD dwCount, TStatusResult& result) {
  result.AddValue(TotalPrintCount, TParameterValue(dwCount));
}
