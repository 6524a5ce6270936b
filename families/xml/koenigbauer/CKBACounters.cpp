#include "CKBACounters.h"

#include "TextFunctions.h"

#include <cctype>
#include <cstdint>

namespace {

// The first occurrence of the part removed from the text, when there is one.
void RemoveFirst(std::wstring& strText, const std::wstring& strPart) {
  const size_t nAt = strText.find(strPart);
  if (nAt != std::wstring::npos) strText.erase(nAt, strPart.size());
}

// The content of the tag, or false when the reply lacks it.
bool TagText(const std::string& strReply, const char* pszTag, std::string& strContent) {
  const TXmlTagContent content = FindXmlTag(strReply, 0, pszTag);
  if (!content.Found()) return false;
  strContent = strReply.substr(static_cast<size_t>(content.nPosition), content.nLength);
  return true;
}

}  // namespace

DWORD ReadKBACounter(const std::string& strText) {
  size_t i = 0;
  while (i < strText.size() && isspace(static_cast<unsigned char>(strText[i]))) ++i;
  uint64_t nValue = 0;
  for (; i < strText.size() && isdigit(static_cast<unsigned char>(strText[i])); ++i) {
    nValue = nValue * 10 + static_cast<unsigned>(strText[i] - '0');
    if (nValue > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<DWORD>(nValue);
}

const char* CKBACounters::GetRequest() { return "<GP>\n<LABPRV></LABPRV>\n</GP>"; }

DWORD CKBACounters::Parse(const std::string& strReply, TStatusResult& result) {
  std::string strContent;
  if (!TagText(strReply, "aName", strContent)) return ReportMissingTag(result, strReply, "aName");
  // The printer names the label by its file in the label folder.
  std::wstring strJob = WidenReplyText(strContent);
  RemoveFirst(strJob, L"label\\");
  RemoveFirst(strJob, L".txt");
  result.AddValue(CurrentJob, TParameterValue(strJob));

  if (!TagText(strReply, "GLOBCOUNTER", strContent)) return ReportMissingTag(result, strReply, "GLOBCOUNTER");
  result.AddValue(TotalPrintCount, TParameterValue(ReadKBACounter(strContent)));
  if (!TagText(strReply, "PRODCOUNTER", strContent)) return ReportMissingTag(result, strReply, "PRODCOUNTER");
  result.AddValue(BatchPrintCount, TParameterValue(ReadKBACounter(strContent)));
  return SENDER_DONE;
}
