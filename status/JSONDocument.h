#pragma once
// The monitor's JSON document of UTF-16 text: a port handler's status report is filled into one and
// written out with the pretty writer, and the status application's "QVMGetJSON" request is read
// with one. The encoding and the allocator are chosen here, once, for every user.

#include <windows.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using TJsonEncoding = rapidjson::UTF16<wchar_t>;
// Values live in a memory pool; the parse stack starts at 1 KB.
using TJsonDocument = rapidjson::GenericDocument<TJsonEncoding, rapidjson::MemoryPoolAllocator<>>;
using TJsonValue = TJsonDocument::ValueType;
using TJsonBuffer = rapidjson::GenericStringBuffer<TJsonEncoding>;

// The command text of a JSON request: "QVMGetJSON" (case-sensitive) followed by one JSON value.
constexpr wchar_t JSON_REQUEST_PREFIX[] = L"QVMGetJSON";
constexpr size_t JSON_REQUEST_PREFIX_LENGTH = 10;

// True when pText is "QVMGetJSON" followed by exactly one JSON value of any kind, with nothing but
// white space around it.
bool IsGetJSONRequest(LPCWSTR pText);

// A document's pool grows in chunks of this size.
constexpr size_t JSON_POOL_CHUNK_SIZE = 65536;

class CJSONDocument {
public:
  // An empty object, nothing written, no request read. A document that only builds one small object
  // to be added to another may take smaller chunks.
  explicit CJSONDocument(size_t cbPoolChunk = JSON_POOL_CHUNK_SIZE);
  CJSONDocument(const CJSONDocument&) = delete;
  CJSONDocument& operator=(const CJSONDocument&) = delete;

  // Empties the written text and the root object and gives the pool's memory back; the request
  // fields and the decimal places stay.
  void Clear();
  // Writes the whole document into the output buffer: four blanks a level, at most
  // GetMaxDecimalPlaces() decimals after a number's point.
  void Write();
  // The text of the last Write, NUL-terminated; empty before the first one and after Clear.
  LPCWSTR GetText() const { return m_buffer.GetString(); }
  // In characters.
  size_t GetTextLength() const { return m_buffer.GetSize() / sizeof(wchar_t); }
  bool HasText() const { return m_buffer.GetSize() != 0; }

  // Members are appended to the root object in the order added; a name already present is not
  // looked for. Names and texts are copied. An object value is copied deep into this document (so
  // it may come from another document that dies first); any other value is moved, leaving null.
  void AddMember(LPCWSTR pName, TJsonValue& value);
  void AddStringMember(LPCWSTR pName, LPCWSTR pText);
  // The member "value" holding a JSON integer.
  void AddValueMember(int64_t nValue);
  // An empty array member. Its name is referred to, not copied, so only constant texts will do.
  template <size_t N>
  void AddArrayMember(const wchar_t (&aName)[N]) {
    TJsonValue array(rapidjson::kArrayType);
    m_document.AddMember(TJsonValue(rapidjson::StringRef(aName)), array, m_document.GetAllocator());
  }
  // Appends the value (deep-copied or moved, as AddMember) to the root's array of that name;
  // returns 0, or 1 without any change when the root has no array of that name.
  int AppendToArray(LPCWSTR pName, TJsonValue& value);

  // The root object, for reading.
  const TJsonValue& Root() const { return m_document; }
  // The root object, for building an object that is then added to another document.
  TJsonValue& Root() { return m_document; }

  int GetMaxDecimalPlaces() const { return m_nMaxDecimalPlaces; }
  void SetMaxDecimalPlaces(int nPlaces) { m_nMaxDecimalPlaces = nPlaces; }

  // Takes the four settings of a request command text into the fields below. What the text does
  // not hold, or holds with the wrong kind of value, leaves its field as it was; a text whose rest
  // is no JSON object changes nothing. The first ten characters are not compared: the caller has
  // recognised the command already.
  void ReadRequest(LPCWSTR pText);
  DWORD GetVersion() const { return m_dwVersion; }
  const std::wstring& GetResponseType() const { return m_strResponseType; }
  DWORD GetLanguage() const { return m_dwLanguage; }
  DWORD GetClearCacheTimeout() const { return m_dwClearCacheTimeout; }

private:
  // The pool's first chunk is the document's own and survives Clear: a report document, reused for
  // every report of its port, then allocates nothing while its reports fit in it.
  std::unique_ptr<char[]> m_pFirstChunk;
  TJsonDocument::AllocatorType m_pool;
  TJsonDocument m_document;
  TJsonBuffer m_buffer;
  int m_nMaxDecimalPlaces;
  DWORD m_dwVersion = 0;
  std::wstring m_strResponseType;
  DWORD m_dwLanguage = 0;
  DWORD m_dwClearCacheTimeout = 0;
};
