/*
 * Shared by the Mperia queries. Init fills the installation name from the driver's Info value when
 * it is empty. BuildRequest wraps the subclass's command name and attributes into an XML request,
 * and ParseResponse loads the reply with pugixml before the subclass reads it. The helpers find
 * the installation node, read text, escape attribute values into UTF-8, and report unusable
 * replies as CommunicationError entries.
 */
#include "CMperiaCommon.h"

#include "InfoSettings.h"
#include "TextFunctions.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

// The controller code of the "broken" row, which every unusable reply is reported as.
constexpr DWORD BROKEN_CODE = 5;

std::string ToUtf8(const std::wstring& strText) {
  if (strText.empty()) return "";
  // The first call has no output buffer and only measures the UTF-8 size; the second call writes
  // the text. A measure of 0 or less gives an empty result.
  const int cbText =
      WideCharToMultiByte(CP_UTF8, 0, strText.data(), static_cast<int>(strText.size()), nullptr, 0, nullptr, nullptr);
  std::string strUtf8(static_cast<size_t>(std::max(cbText, 0)), '\0');
  if (cbText > 0)
    WideCharToMultiByte(CP_UTF8, 0, strText.data(), static_cast<int>(strText.size()), strUtf8.data(), cbText, nullptr,
                        nullptr);
  return strUtf8;
}

}  // namespace

std::wstring ReadInstallationName(CSystem& system, const std::wstring& strPrinterName) {
  std::wstring strName;
  CPrinterDriverDataKey key(system, strPrinterName.c_str());
  const std::optional<std::wstring> strInfo = key.ReadText(L"Info");
  pugi::xml_document document;
  // A missing or empty value, or text pugixml cannot parse, also falls back to the default name.
  if (strInfo && !strInfo->empty() && document.load_string(strInfo->c_str()))
    strName = FirstText(document.child(L"PrinterData").child(L"PI_InstallationName"));
  return strName.empty() ? L"ProductLine1" : strName;
}

std::string EscapeAttributeUtf8(const std::wstring& strText) {
  // Example: Line 'A' & B becomes Line &apos;A&apos; &amp; B before conversion.
  static const std::pair<wchar_t, const wchar_t*> ENTITIES[] = {
      {L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'\'', L"&apos;"}, {L'"', L"&quot;"}};
  std::wstring strEscaped;
  for (wchar_t ch : strText) {
    const auto* pEntity = std::find_if(std::begin(ENTITIES), std::end(ENTITIES),
                                       [ch](const auto& entity) { return entity.first == ch; });
    if (pEntity != std::end(ENTITIES))
      strEscaped += pEntity->second;
    else
      strEscaped += ch;
  }
  return ToUtf8(strEscaped);
}

pugi::xml_node FindInstallation(const pugi::xml_document& document, const wchar_t* pszCommand) {
  return document.child(L"response").child(pszCommand).child(L"installation");
}

std::wstring FirstText(const pugi::xml_node& node) {
  // Only the first text or CDATA child counts, so "<a>x<b/>y</a>" yields "x".
  for (const pugi::xml_node& child : node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
  return L"";
}

DWORD ReportMissing(TStatusResult& result, const pugi::xml_document& document, const char* pszWhat) {
  std::ostringstream reply;
  // The parsed document is printed again, tab-indented in UTF-8, so the message shows pugixml's
  // formatting rather than the bytes as received.
  document.print(reply, PUGIXML_TEXT("\t"), pugi::format_default, pugi::encoding_utf8);
  result.AddStatusEntry(CommunicationError, GetDefaultStatusType(CommunicationError),
                        WidenReplyText(std::string("Missing '") + pszWhat + "' in response: '" + reply.str() + "'"),
                        BROKEN_CODE);
  return SENDER_FAILED;
}

std::string CMperiaCommon::BuildRequest(const TMperiaStatusResult& data) {
  // For command version and installation ProductLine1, the command line reads "  <version
  // instName='ProductLine1'/>".
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n  <") + GetCommandName() + " instName='" +
         EscapeAttributeUtf8(data.strInstallationName) + "'" + GetExtraAttributes(data) + "/>\n</request>\n";
}

void CMperiaCommon::Init(CPortCommunicator& communicator, TMperiaStatusResult& data, DWORD) {
  // The name is looked up only while it is empty and a system is set, so later queries sharing
  // this data reuse it.
  if (data.strInstallationName.empty() && data.pSystem)
    data.strInstallationName = ReadInstallationName(*data.pSystem, data.strPrinterName);
  const std::string strRequest = BuildRequest(data);
  communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

DWORD CMperiaCommon::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                   TMperiaStatusResult& data) {
  if (strReply.empty()) return SENDER_STAY;
  TStatusResult& result = *context.m_pResult;
  pugi::xml_document document;
  // The bytes go to pugixml as received. A parse failure's description is put into the entry.
  const pugi::xml_parse_result parsed = document.load_buffer(strReply.data(), strReply.size());
  if (!parsed) {
    result.AddStatusEntry(CommunicationError, GetDefaultStatusType(CommunicationError),
                          WidenReplyText(std::string("Error parsing printer response: ") + parsed.description()),
                          BROKEN_CODE);
    return SENDER_FAILED;
  }
  return ParseDocument(document, result, data);
}
