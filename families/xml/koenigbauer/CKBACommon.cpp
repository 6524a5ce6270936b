/*
 * Helpers shared by the Koenig & Bauer queries. FindXmlTag finds a tag's inner text by plain
 * string search, and ReportMissingTag turns an absent tag into a SyntaxError entry. CKBACommon
 * queues the subclass's request text, leaves framing to the reader's custom check, and hands each
 * non-empty reply to the subclass's Parse.
 */
#include "CKBACommon.h"

#include "TextFunctions.h"

#include <cstring>

TXmlTagContent FindXmlTag(const std::string& strText, size_t nStart, const std::string& strTag) {
  const size_t nOpen = strText.find("<" + strTag, nStart);
  if (nOpen == std::string::npos) return {};
  const size_t nOpenEnd = strText.find('>', nOpen);
  if (nOpenEnd == std::string::npos) return {};
  // The opening search matches any name that begins with the tag. The closing tag is searched only
  // after the opening '>'. For "<GP>\n<VERSION></VERSION>\n</GP>" and tag VERSION, the content is
  // found with length 0.
  const size_t nClose = strText.find("</" + strTag + ">", nOpenEnd);
  if (nClose == std::string::npos) return {};
  return {static_cast<int64_t>(nOpenEnd + 1), nClose - (nOpenEnd + 1)};
}

DWORD ReportMissingTag(TStatusResult& result, const std::string& strReply, const std::string& strTag) {
  // Message 13 is a fatal stop of the printer: a reply the monitor cannot read ranks as high.
  constexpr DWORD UNREADABLE_REPLY_MESSAGE = 13;
  const std::wstring strText =
      L"Missing '" + WidenReplyText(strTag) + L"' in stream: '" + WidenReplyText(strReply) + L"'";
  result.AddStatusEntry(SyntaxError, STATUS_TYPE_ERROR, strText, UNREADABLE_REPLY_MESSAGE);
  return SENDER_FAILED;
}

void CKBACommon::Init(CPortCommunicator& communicator, TKoenigBauerStatusResult&, DWORD) {
  const char* pszRequest = GetRequest();
  communicator.Writer().Init(pszRequest, static_cast<DWORD>(strlen(pszRequest)));
  CPortReader& reader = communicator.Reader();
  // With no start or end markers, FRAME_CUSTOM leaves framing to the reader's custom check
  // function.
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  reader.m_nExpectedState = 0;
}

DWORD CKBACommon::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                TKoenigBauerStatusResult&) {
  if (strReply.empty()) return SENDER_STAY;
  return Parse(strReply, *context.m_pResult);
}
