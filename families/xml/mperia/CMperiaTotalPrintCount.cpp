#include "CMperiaTotalPrintCount.h"

#include "xml/NumberText.h"

DWORD CMperiaTotalPrintCount::ParseDocument(const pugi::xml_document& document, TStatusResult& result,
                                            TMperiaStatusResult&) {
  const pugi::xml_node count = document.child(L"response").child(L"getPrintCount");
  if (!count) return ReportMissing(result, document, "<getPrintCount>");
  std::string strCount;
  for (wchar_t ch : FirstText(count)) strCount += static_cast<char>(ch);
  StoreCount(ReadCounter32(strCount), result);
  return SENDER_DONE;
}

void CMperiaTotalPrintCount::StoreCount(DWORD dwCount, TStatusResult& result) {
  result.AddValue(TotalPrintCount, TParameterValue(dwCount));
}
