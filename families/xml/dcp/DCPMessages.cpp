/*
 * Builds the requests of both DCP dialects and turns raw reply bytes into text that pugixml or
 * rapidjson can parse. XML requests pass through BuildEnvelope and then EnvelopeBytes, and XML
 * replies come back through Utf16LeText and WrapInRoot. Laser replies pass through
 * CombineJsonResponses and ParseCombinedResponses, and the Json helpers then read members without
 * failing on a missing or mistyped one.
 */
#include "DCPMessages.h"

#include <cstring>

std::wstring BuildEnvelope(const std::wstring& strName, const std::wstring& strAct, const std::wstring& strBody) {
  std::wstring strEnvelope = L"<Envelope><Header sender=\"QVDR\" receiver=\"Actor1\"/><Body><" + strName +
                             L" act=\"" + strAct + L"\"";
  // Example: name Ping, act 1 and an empty body give <Ping act="1"/>, while a body B gives <Ping
  // act="1">B</Ping>. The body is inserted as it stands.
  strEnvelope += strBody.empty() ? L"/>" : L">" + strBody + L"</" + strName + L">";
  return strEnvelope + L"</Body></Envelope>\r\n";
}

std::string EnvelopeBytes(const std::wstring& strEnvelope) {
  std::string strBytes;
  strBytes.reserve(strEnvelope.size() * 2);
  for (wchar_t c : strEnvelope) {
    // Low byte first, then high byte: two bytes per character, which the reserve above sizes
    // exactly.
    strBytes += static_cast<char>(c & 0xFF);
    strBytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return strBytes;
}

std::string BuildJsonRpcRequest(const std::string& strId, const std::string& strMethod) {
  return "{\r\n\"id\": \"" + strId + "\",\r\n\"jsonrpc\" : \"2.0\",\r\n\"method\" : \"" + strMethod + "\"\r\n}";
}

std::string CombineJsonResponses(const std::string& strText) {
  std::string strCombined = "{ \"id\": \"QV_JSON\", \"CombinedResponse\": [" + strText + "] }";
  // Every line feed but the last separates two objects.
  const size_t nLast = strCombined.rfind('\n');
  for (size_t i = 0; nLast != std::string::npos && i < nLast; ++i)
    if (strCombined[i] == '\n') strCombined[i] = ',';
  return strCombined;
}

std::wstring Utf16LeText(const unsigned char* pBytes, size_t cbBytes) {
  std::wstring strText(cbBytes / 2, L'\0');
  // Each character joins byte 2i as its low half with byte 2i+1 shifted up by 8, so bytes 0x3C
  // 0x00 give '<'.
  for (size_t i = 0; i < strText.size(); ++i) strText[i] = static_cast<wchar_t>(pBytes[2 * i] | pBytes[2 * i + 1] << 8);
  return strText;
}

std::wstring WrapInRoot(const std::string& strBytes) {
  return WrapInRoot(Utf16LeText(reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size()));
}

std::wstring WrapInRoot(const std::wstring& strText) { return L"<Root>" + strText + L"</Root>"; }

bool ParseJson(TDCPJson& document, const char* pText, size_t nLength) {
  constexpr unsigned PARSE_FLAGS = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;
  return !document.Parse<PARSE_FLAGS>(pText, nLength).HasParseError();
}

const rapidjson::Value* JsonString(const rapidjson::Value& object, const char* pszName) {
  if (!object.IsObject()) return nullptr;
  const auto member = object.FindMember(pszName);
  // A missing member and one of another type both give null, so callers can test the pointer
  // instead of relying on rapidjson's type assertions.
  return member != object.MemberEnd() && member->value.IsString() ? &member->value : nullptr;
}

const rapidjson::Value* JsonArray(const rapidjson::Value& object, const char* pszName) {
  if (!object.IsObject()) return nullptr;
  const auto member = object.FindMember(pszName);
  return member != object.MemberEnd() && member->value.IsArray() ? &member->value : nullptr;
}

bool JsonStringIs(const rapidjson::Value& object, const char* pszName, const std::string& strValue) {
  const rapidjson::Value* pValue = JsonString(object, pszName);
  return pValue && JsonText(*pValue) == strValue;
}

std::string JsonText(const rapidjson::Value& value) { return std::string(value.GetString(), value.GetStringLength()); }

const rapidjson::Value* ParseCombinedResponses(const std::string& strCombined, TDCPJson& document) {
  if (!ParseJson(document, strCombined.c_str(), strCombined.size())) return nullptr;
  return JsonArray(document, "CombinedResponse");
}

std::wstring WidenBytes(const std::string& strText) {
  std::wstring strWide(strText.size(), L'\0');
  for (size_t i = 0; i < strText.size(); ++i) strWide[i] = static_cast<unsigned char>(strText[i]);
  return strWide;
}

std::string NarrowAscii(const std::wstring& strText) {
  std::string strNarrow(strText.size(), '?');
  for (size_t i = 0; i < strText.size(); ++i)
    if (strText[i] < 0x80) strNarrow[i] = static_cast<char>(strText[i]);
  return strNarrow;
}
