#include "JSONDocument.h"

#include <rapidjson/prettywriter.h>

#include <cstdlib>
#include <cwchar>
#include <utility>

namespace {

// The request's rules are the library's strict defaults: one value, white space around it, nothing
// after it. The iterative parser applies the same rules without recursion, so a request of deeply
// nested brackets cannot run the spooler thread out of stack.
constexpr unsigned REQUEST_PARSE_FLAGS = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;

// The part of a request command after "QVMGetJSON", or null when the text is shorter.
LPCWSTR RequestBody(LPCWSTR pText) {
  if (!pText || wcsnlen(pText, JSON_REQUEST_PREFIX_LENGTH) < JSON_REQUEST_PREFIX_LENGTH) return nullptr;
  return pText + JSON_REQUEST_PREFIX_LENGTH;
}

// The value of the object's member of that name, or null.
const TJsonValue* FindValue(const TJsonValue& object, LPCWSTR pName) {
  auto member = object.FindMember(pName);
  return member == object.MemberEnd() ? nullptr : &member->value;
}

// An integer within 32 bits, as the pattern of its 32 bits (-1 reads as 0xFFFFFFFF); any other
// value, a fraction or a wider integer included, leaves the field as it was.
void ReadInt32(const TJsonValue* pValue, DWORD& dwField) {
  if (pValue && pValue->IsInt()) dwField = static_cast<DWORD>(pValue->GetInt());
}

// "version" and "language" may also come as decimal text: what the C library's conversion makes of
// it (leading blanks, a sign, digits up to the first other character; none give 0).
void ReadNumberOrText(const TJsonValue* pValue, DWORD& dwField) {
  if (pValue && pValue->IsString())
    dwField = static_cast<DWORD>(_wtoi(pValue->GetString()));
  else
    ReadInt32(pValue, dwField);
}

// What a document takes in: an object copied deep into its allocator (the object may come from a
// document that dies first), any other value moved, leaving null behind.
TJsonValue Adopt(TJsonValue& value, TJsonDocument::AllocatorType& allocator) {
  if (value.IsObject()) return TJsonValue(value, allocator);
  return TJsonValue(std::move(value));
}

}  // namespace

bool IsGetJSONRequest(LPCWSTR pText) {
  if (!pText || wcsncmp(pText, JSON_REQUEST_PREFIX, JSON_REQUEST_PREFIX_LENGTH) != 0) return false;
  TJsonDocument request;
  return !request.Parse<REQUEST_PARSE_FLAGS>(pText + JSON_REQUEST_PREFIX_LENGTH).HasParseError();
}

CJSONDocument::CJSONDocument(size_t cbPoolChunk)
    : m_pFirstChunk(new char[cbPoolChunk]),
      m_pool(m_pFirstChunk.get(), cbPoolChunk, cbPoolChunk),
      m_document(rapidjson::kObjectType, &m_pool),
      m_nMaxDecimalPlaces(324) {}

void CJSONDocument::Clear() {
  m_buffer.Clear();
  m_document.SetObject();
  // The pool only grows while its document lives; the report document lives as long as its port,
  // so each report starts from an empty pool (its first chunk kept).
  m_pool.Clear();
}

void CJSONDocument::Write() {
  m_buffer.Clear();
  rapidjson::PrettyWriter<TJsonBuffer, TJsonEncoding, TJsonEncoding> writer(m_buffer);
  writer.SetIndent(L' ', 4);
  writer.SetMaxDecimalPlaces(m_nMaxDecimalPlaces);
  m_document.Accept(writer);
}

void CJSONDocument::AddMember(LPCWSTR pName, TJsonValue& value) {
  TJsonDocument::AllocatorType& allocator = m_document.GetAllocator();
  m_document.AddMember(TJsonValue(pName, allocator), Adopt(value, allocator), allocator);
}

void CJSONDocument::AddStringMember(LPCWSTR pName, LPCWSTR pText) {
  TJsonDocument::AllocatorType& allocator = m_document.GetAllocator();
  m_document.AddMember(TJsonValue(pName, allocator), TJsonValue(pText, allocator), allocator);
}

void CJSONDocument::AddValueMember(int64_t nValue) {
  m_document.AddMember(L"value", TJsonValue(nValue), m_document.GetAllocator());
}

int CJSONDocument::AppendToArray(LPCWSTR pName, TJsonValue& value) {
  auto member = m_document.FindMember(pName);
  if (member == m_document.MemberEnd() || !member->value.IsArray()) return 1;
  member->value.PushBack(Adopt(value, m_document.GetAllocator()), m_document.GetAllocator());
  return 0;
}

void CJSONDocument::ReadRequest(LPCWSTR pText) {
  LPCWSTR pBody = RequestBody(pText);
  if (!pBody) return;
  TJsonDocument request;
  if (request.Parse<REQUEST_PARSE_FLAGS>(pBody).HasParseError() || !request.IsObject()) return;

  ReadNumberOrText(FindValue(request, L"version"), m_dwVersion);
  const TJsonValue* pResponseType = FindValue(request, L"responseType");
  if (pResponseType && pResponseType->IsString())
    m_strResponseType.assign(pResponseType->GetString(), pResponseType->GetStringLength());
  ReadNumberOrText(FindValue(request, L"language"), m_dwLanguage);
  ReadInt32(FindValue(request, L"clearCacheTimeout"), m_dwClearCacheTimeout);
}
