/*
 * Decides when a DCP reply in the receive buffer is complete and marks the frame to pass on. Arm
 * sets custom framing and the expected state. CustomCheckFunction then routes JSON states to
 * CheckJson and the others to CheckXml. Each of these takes the span from the first opening mark
 * to the last closing mark and tests it for the awaited message, using the state's row in
 * JSON_KEYS or XML_PATHS.
 */
#include "CDCPResponseReader.h"

#include "CDCPMachine.h"
#include "DCPMessages.h"
#include "Exception.h"

#include <pugixml.hpp>

namespace {

constexpr int MIN_JSON_BYTES = 2;
constexpr int MIN_XML_BYTES = 20;
const wchar_t ENVELOPE_OPEN[] = L"<Envelope>";
const wchar_t ENVELOPE_CLOSE[] = L"</Envelope>";
// The character length of ENVELOPE_CLOSE, added to its position so the frame ends after the
// closing tag.
constexpr size_t ENVELOPE_CLOSE_LENGTH = 11;

// bStartup asks for the response followed by the StartupState and MachineState notifications;
// bMethodMode accepts any result or a notification whose method is the key.
struct TJsonKey {
  EDCP_CS eState;
  const char* pszKey;
  bool bStartup, bMethodMode;
};
const TJsonKey JSON_KEYS[] = {
    {DCP_JSON_Status, "ActiveFaultsWarningsResponse", false, false},
    {DCP_JSON_Firmware, "VersionsResponse", false, false},
    {DCP_JSON_SelectedJob, "SelectedJobResponse", false, false},
    {DCP_JSON_BatchPrintCount, "BatchCountResponse", false, false},
    {DCP_JSON_TotalPrintCount, "TotalCountResponse", false, false},
    {DCP_JSON_State, "GetActiveStatusesResponse", true, false},
    {DCP_JSON_Response, "ErrorNotification", false, true},
};

// pszPath2 is tried when pszPath1 is absent; bPing makes the reply complete only on the ping's
// CmdOK, ignoring both paths.
struct TXmlPaths {
  EDCP_CS eState;
  const wchar_t* pszPath1;
  const wchar_t* pszPath2;
  bool bPing;
};
const TXmlPaths XML_PATHS[] = {
    {DCP_XML_Status, L".//ErrorEvent", L"", true},
    {DCP_XML_Firmware, L".//VersionInformationResponse", L"", false},
    {DCP_XML_Supplies, L".//SuppliesUpdateEvent", L"", true},
    {DCP_XML_SelectedJob, L".//CurrentJobResponse", L"", false},
    {DCP_XML_PrintCounts, L".//CountsUpdateEvent", L"", false},
    {DCP_XML_State, L".//PackMLStatusUpdateEvent", L"", false},
    {DCP_XML_Response, L".//CmdOK", L".//CmdFailed", false},
};

bool HasNode(const pugi::xml_document& document, const wchar_t* pszPath) {
  // An empty path never matches, so rows with an empty pszPath2 test only pszPath1.
  return *pszPath && document.select_node(pszPath);
}

}  // namespace

void CDCPResponseReader::Arm(int nExpectedState) {
  SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  m_nExpectedState = nExpectedState;
  m_nFrameEnd = 0;
  m_nTimeout = DCP_REPLY_TIMEOUT_MS;
}

bool CDCPResponseReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  // The frame is reset on every check, so nothing from an earlier call survives a new one.
  m_nFrameStart = 0;
  m_nFrameEnd = 0;
  // States 9 to 15 are the JSON ones, DCP_JSON_Status to DCP_JSON_Response; every other value is
  // checked as XML.
  if (nExpectedState >= DCP_JSON_Status && nExpectedState <= DCP_JSON_Response)
    return CheckJson(pBuffer, nReceived, nExpectedState);
  return CheckXml(pBuffer, nReceived, nExpectedState);
}

bool CDCPResponseReader::CheckJson(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  if (nReceived < MIN_JSON_BYTES) return false;
  const std::string strData(reinterpret_cast<const char*>(pBuffer), nReceived);
  const size_t nStart = strData.find('{');
  if (nStart == std::string::npos) return false;
  m_nFrameStart = static_cast<int>(nStart);
  // In "xx{ab}\n" the '{' is at 2 and "}\n" at 5, so the frame runs from 2 to 7, one past the
  // newline.
  const size_t nEnd = strData.rfind("}\n");
  if (nEnd == std::string::npos || nEnd <= nStart) return false;
  m_nFrameEnd = static_cast<int>(nEnd + 2);
  for (const TJsonKey& key : JSON_KEYS)
    if (key.eState == nExpectedState)
      return IsJsonReplyComplete(strData.substr(nStart, nEnd + 2 - nStart), key.pszKey, key.bStartup,
                                 key.bMethodMode);
  // A state without a JSON_KEYS row is never complete.
  return false;
}

bool CDCPResponseReader::CheckXml(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  if (nReceived < MIN_XML_BYTES) return false;
  // The XML dialect arrives as UTF-16LE, so the positions found here are characters, not bytes.
  const std::wstring strText = Utf16LeText(pBuffer, static_cast<size_t>(nReceived));
  const size_t nStart = strText.find(ENVELOPE_OPEN);
  if (nStart == std::wstring::npos) return false;
  m_nFrameStart = static_cast<int>(nStart);
  const size_t nEnd = strText.rfind(ENVELOPE_CLOSE);
  if (nEnd == std::wstring::npos || nEnd <= nStart) return false;
  m_nFrameEnd = static_cast<int>(nEnd + ENVELOPE_CLOSE_LENGTH);
  const TXmlPaths* pPaths = nullptr;
  for (const TXmlPaths& paths : XML_PATHS)
    if (paths.eState == nExpectedState) pPaths = &paths;
  // A state without an XML_PATHS row throws, unlike the JSON check.
  if (!pPaths)
    ThrowException(("Unknown state: " + std::to_string(nExpectedState)).c_str(), "DCP", __LINE__,
                   "CDCPResponseReader::CustomCheckFunction");
  const bool bComplete = IsXmlReplyComplete(strText.substr(nStart, nEnd + ENVELOPE_CLOSE_LENGTH - nStart),
                                            pPaths->pszPath1, pPaths->pszPath2, pPaths->bPing);
  if (bComplete) {
    // Characters to bytes.
    m_nFrameStart *= 2;
    m_nFrameEnd *= 2;
  }
  return bComplete;
}

bool CDCPResponseReader::IsXmlReplyComplete(const std::wstring& strText, const wchar_t* pszPath1,
                                            const wchar_t* pszPath2, bool bPing) {
  pugi::xml_document document;
  if (!document.load_string(WrapInRoot(strText).c_str())) return false;
  // The act matches PING_ACT in the sender's Ping envelope, so only the ping's answer ends the
  // reply, and the events before it fall inside the frame.
  if (bPing) return static_cast<bool>(document.select_node(L".//CmdOK[@act='50010']"));
  return HasNode(document, pszPath1) || HasNode(document, pszPath2);
}

bool CDCPResponseReader::IsJsonReplyComplete(const std::string& strText, const std::string& strKey, bool bStartup,
                                             bool bMethodMode) {
  TDCPJson document;
  const rapidjson::Value* pArray = ParseCombinedResponses(CombineJsonResponses(strText), document);
  if (!pArray) return false;
  const auto& elements = pArray->GetArray();
  // The startup reply must be exactly three messages in this order; fewer or more keep waiting.
  if (bStartup)
    return elements.Size() == 3 && JsonStringIs(elements[0], "id", strKey) && elements[0].IsObject() &&
           elements[0].HasMember("result") && JsonStringIs(elements[1], "method", "StartupState") &&
           JsonStringIs(elements[2], "method", "MachineState");
  for (const rapidjson::Value& element : elements) {
    if (!element.IsObject()) continue;
    const bool bResult = element.HasMember("result");
    // In method mode, any message with a result, or a notification named by the key, completes the
    // reply; otherwise the result must carry the awaited id.
    if (bMethodMode ? bResult || JsonStringIs(element, "method", strKey) : bResult && JsonStringIs(element, "id", strKey))
      return true;
  }
  return false;
}
