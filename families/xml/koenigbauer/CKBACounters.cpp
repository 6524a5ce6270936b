#include "CKBACounters.h"

#include "TextFunctions.h"
#include "xml/NumberText.h"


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
  result.AddValue(TotalPrintCount, TParameterValue(ReadCounter32(strContent)));
  if (!TagText(strReply, "PRODCOUNTER", strContent)) return ReportMissingTag(result, strReply, "PRODCOUNTER");
  result.AddValue(BatchPrintCount, TParameterValue(ReadCounter32(strContent)));
  return SENDER_DONE;
}
