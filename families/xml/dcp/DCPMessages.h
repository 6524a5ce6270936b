#pragma once
// The two dialects of the DCP printers: XML envelopes in UTF-16 (DCP, DCPLCIJ) and JSON-RPC 2.0
// objects, one per line (the DCPL laser markers). Requests are built here, and the printer's raw
// replies are turned into documents a parser can read.

#include <rapidjson/document.h>

#include <string>

// The DCP printer language ids.
constexpr unsigned DCP_BIDI_DCP = 21;
constexpr unsigned DCP_BIDI_DCPL = 91;
constexpr unsigned DCP_BIDI_DCPLCIJ = 92;

// Every exchange with a DCP printer gives up after this long without a complete answer.
constexpr int DCP_REPLY_TIMEOUT_MS = 20000;

// <Envelope><Header .../><Body><name act="act">body</name></Body></Envelope> and CR LF; an
// empty body closes the element at once.
std::wstring BuildEnvelope(const std::wstring& strName, const std::wstring& strAct, const std::wstring& strBody);
// The envelope as the printer takes it: UTF-16 little-endian, no byte-order mark.
std::string EnvelopeBytes(const std::wstring& strEnvelope);

// A JSON-RPC request whose id names the response it asks for.
std::string BuildJsonRpcRequest(const std::string& strId, const std::string& strMethod);

// The printer's objects, one per line, as one document: {"id": "QV_JSON", "CombinedResponse": [...]}.
std::string CombineJsonResponses(const std::string& strText);

// UTF-16 little-endian bytes as text: count / 2 characters (an odd last byte is dropped).
std::wstring Utf16LeText(const unsigned char* pBytes, size_t cbBytes);

// UTF-16 little-endian reply bytes (an odd last byte is dropped) inside <Root></Root>, so that
// several envelopes form one XML document.
std::wstring WrapInRoot(const std::string& strBytes);
// A text of envelopes inside <Root></Root>.
std::wstring WrapInRoot(const std::wstring& strText);

// A narrow JSON document of the laser dialect.
using TDCPJson = rapidjson::Document;
// Parses a printer's reply or a job's command; false when it is not one JSON document. The parser
// keeps its own stack, so no nesting depth a peer sends can exhaust the thread's.
bool ParseJson(TDCPJson& document, const char* pText, size_t nLength);
// A member of the given type; null when absent or of another type.
const rapidjson::Value* JsonString(const rapidjson::Value& object, const char* pszName);
const rapidjson::Value* JsonArray(const rapidjson::Value& object, const char* pszName);
bool JsonStringIs(const rapidjson::Value& object, const char* pszName, const std::string& strValue);
// The text of a string value.
std::string JsonText(const rapidjson::Value& value);
// The "CombinedResponse" array of a combined text (CombineJsonResponses), parsed into the document;
// null when the text does not parse.
const rapidjson::Value* ParseCombinedResponses(const std::string& strCombined, TDCPJson& document);

// Each byte of a printer's 8-bit text as one character (0x80 to 0xFF stay U+0080 to U+00FF).
std::wstring WidenBytes(const std::string& strText);
// A wide text as the ASCII the number conversion reads; other characters become '?'.
std::string NarrowAscii(const std::wstring& strText);
