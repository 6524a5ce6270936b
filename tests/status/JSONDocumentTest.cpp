// The JSON document: the request command "QVMGetJSON" with its strict rules, reading the request's
// settings, and writing a document with the pretty writer.

#include "JSONDocument.h"
#include "PrinterStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cases expect the exact, case-sensitive prefix, then one complete value under strict JSON
// with only whitespace around it. The value need not be an object.
TEST(JSONRequest, OnlyThePrefixFollowedByExactlyOneJsonValueIsARequest) {
  struct TCase {
    const wchar_t* pText;
    bool bRequest;
  };
  const TCase aCases[] = {
      {L"QVMGetJSON", false},  // nothing to parse is a parse error
      {L"QVMGetJSON{}", true},
      {L"QVMGetJSON {\"version\":1}", true},
      {L"QVMGetJSON\t\r\n{\"version\":1}\r\n", true},
      {L"QVMGetJSON{\"version\":1} x", false},  // text after the value
      {L"QVMGetJSON{}{}", false},
      {L"QVMGetJSON[1,2]", true},  // any kind of value passes here
      {L"QVMGetJSON42", true},
      {L"qvmgetjson{}", false},
      {L"QVMGetJSO", false},
      {L"QVMGetStatus", false},
      {L"QVMGetJSON{'version':1}", false},  // strict: no single quotes,
      {L"QVMGetJSON{\"version\":1,}", false},  // no trailing comma,
      {L"QVMGetJSON{/*c*/}", false},  // no comments,
      {L"QVMGetJSON{\"a\":NaN}", false},  // no NaN
      {nullptr, false},
  };
  // A null text is shown as "(null)" so the failure message never streams a null pointer.
  for (const TCase& c : aCases) EXPECT_EQ(c.bRequest, IsGetJSONRequest(c.pText)) << (c.pText ? c.pText : L"(null)");
}

// 200000 opening brackets alone form no complete value and must be rejected. The same number
// followed by as many closing brackets is one valid nested array and must be accepted.
TEST(JSONRequest, DeeplyNestedBracketsAreParsedWithoutRecursion) {
  // Far deeper than a spooler thread's stack would take with one call per level.
  const std::wstring strDepth(200000, L'[');
  EXPECT_FALSE(IsGetJSONRequest((L"QVMGetJSON" + strDepth).c_str()));
  EXPECT_TRUE(IsGetJSONRequest((L"QVMGetJSON" + strDepth + std::wstring(strDepth.size(), L']')).c_str()));
}

// Holds the four request settings so that every case compares all of them at once.
struct TRequestFields {
  DWORD dwVersion;
  std::wstring strResponseType;
  DWORD dwLanguage;
  DWORD dwClearCacheTimeout;
};

// Reads the document's getters, so the values reflect every ReadRequest made so far.
TRequestFields FieldsOf(const CJSONDocument& document) {
  return {document.GetVersion(), document.GetResponseType(), document.GetLanguage(), document.GetClearCacheTimeout()};
}

// Every case reads strStart first and then the case text, so an expected {3, "status", 6, 500}
// means the case changed nothing. Non-requests and non-object values change nothing. A string for
// version or language is read by its leading digits, and one with no digits gives 0. Fractions,
// numbers outside the signed 32-bit range, wrong-typed members and unknown names are all skipped,
// while -1 becomes 0xFFFFFFFF. The prefix is not checked for case here.
TEST(JSONRequest, ReadRequestTakesOnlyWellTypedMembersAndNeverResetsAField) {
  const std::wstring strStart =
      L"QVMGetJSON{\"version\":3,\"responseType\":\"status\",\"language\":6,\"clearCacheTimeout\":500}";
  struct TCase {
    const wchar_t* pText;
    TRequestFields expected;
  };
  const TCase aCases[] = {
      {L"QVMGetJSON", {3, L"status", 6, 500}},
      {L"QVMGetJSON{}", {3, L"status", 6, 500}},
      {L"QVMGetJSON[1,2]", {3, L"status", 6, 500}},
      {L"QVMGetJSON{\"version\":1} x", {3, L"status", 6, 500}},
      {L"QVMGetJSON{\"version\":\"12abc\",\"language\":\" 7\",\"clearCacheTimeout\":\"30\"}", {12, L"status", 7, 500}},
      {L"QVMGetJSON{\"version\":\"abc\"}", {0, L"status", 6, 500}},  // no digits give 0
      {L"QVMGetJSON{\"version\":2.5,\"language\":4294967296}", {3, L"status", 6, 500}},
      {L"QVMGetJSON{\"version\":2147483648,\"clearCacheTimeout\":-2147483649}", {3, L"status", 6, 500}},
      {L"QVMGetJSON{\"version\":-1}", {0xFFFFFFFF, L"status", 6, 500}},
      {L"QVMGetJSON{\"version\":2.0}", {3, L"status", 6, 500}},  // a whole number written as a fraction
      {L"QVMGetJSON{\"version\":true,\"responseType\":5,\"language\":null,\"clearCacheTimeout\":[1]}",
       {3, L"status", 6, 500}},
      {L"QVMGetJSON{\"responseType\":\"status3\",\"language\":4,\"clearCacheTimeout\":0,\"other\":1}",
       {3, L"status3", 4, 0}},
      {L"qvmGETjson{\"language\":9}", {3, L"status", 9, 500}},  // the caller recognised the command
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pText);
    CJSONDocument document;
    // strStart sets values that differ from the defaults, so a case that reset a field would show
    // up.
    document.ReadRequest(strStart.c_str());
    // This second read only overwrites the members it accepts, so fields it leaves out keep
    // strStart's values.
    document.ReadRequest(c.pText);
    const TRequestFields fields = FieldsOf(document);
    EXPECT_EQ(c.expected.dwVersion, fields.dwVersion);
    EXPECT_EQ(c.expected.strResponseType, fields.strResponseType);
    EXPECT_EQ(c.expected.dwLanguage, fields.dwLanguage);
    EXPECT_EQ(c.expected.dwClearCacheTimeout, fields.dwClearCacheTimeout);
  }
}

// A valid request sets m_bValid, copies the four settings, clears m_bAnswered and m_bQuick, and
// stores the mode and its argument. m_dwBiDirType is left as it was.
TEST(JSONRequest, ParseGetJsonRequestFillsTheStatusRequest) {
  TStatusRequest request;
  // These fields are made nonzero first, so the checks show which ones the parse resets and which
  // it keeps.
  request.m_bAnswered = 1;
  request.m_bQuick = 1;
  request.m_dwBiDirType = 99;
  ParseGetJsonRequest(request, 3, 5,
                      L"QVMGetJSON{\"version\":2,\"responseType\":\"status3\","
                      L"\"language\":4,\"clearCacheTimeout\":750}");
  EXPECT_EQ(1, request.m_bValid);
  EXPECT_EQ(2u, request.m_dwVersion);
  EXPECT_EQ(L"status3", request.m_strResponseType);
  EXPECT_EQ(4u, request.m_dwLanguage);
  EXPECT_EQ(750u, request.m_dwClearCacheTimeout);
  EXPECT_EQ(0, request.m_bAnswered);
  EXPECT_EQ(0, request.m_bQuick);
  EXPECT_EQ(3, request.m_nMode);
  EXPECT_EQ(5u, request.m_nModeArg);
  EXPECT_EQ(99u, request.m_dwBiDirType);

  // What a new request leaves out does not survive from the last one.
  ParseGetJsonRequest(request, 0, 5, L"QVMGetJSON{\"language\":6}");
  EXPECT_EQ(1, request.m_bValid);
  // Unlike ReadRequest on one document, which keeps earlier values, this call starts the four
  // settings from 0 and empty each time.
  EXPECT_EQ(0u, request.m_dwVersion);
  EXPECT_EQ(L"", request.m_strResponseType);
  EXPECT_EQ(6u, request.m_dwLanguage);
  EXPECT_EQ(0u, request.m_dwClearCacheTimeout);

  // A null text, another command, a prefix with no value, and trailing text after the value each
  // clear m_bValid.
  const wchar_t* aInvalid[] = {nullptr, L"QVMGetStatus", L"QVMGetJSON", L"QVMGetJSON{} x"};
  for (const wchar_t* pText : aInvalid) {
    ParseGetJsonRequest(request, 0, 5, pText);
    EXPECT_EQ(0, request.m_bValid) << (pText ? pText : L"(null)");
  }
}

// A new document has no text until Write runs. The output indents by four blanks, writes an empty
// array as "[]" on one line, and GetTextLength matches wcslen of the text.
TEST(JSONDocument, WritesWithFourBlanksAndAnEmptyArrayAsBrackets) {
  CJSONDocument document;
  EXPECT_FALSE(document.HasText());
  document.AddArrayMember(L"deviceStatus");
  document.Write();
  EXPECT_STREQ(L"{\n    \"deviceStatus\": []\n}", document.GetText());
  EXPECT_EQ(wcslen(document.GetText()), document.GetTextLength());
  EXPECT_TRUE(document.HasText());
}

// Members are written in the order they were added and a repeated name is kept twice.
// AddValueMember writes under the name "value". A quote is escaped as \", while "ä" is written as
// it is rather than as an escape.
TEST(JSONDocument, KeepsTheOrderOfMembersAndRepeatedNames) {
  CJSONDocument document;
  document.AddStringMember(L"b", L"x\"y");
  document.AddValueMember(-5);
  document.AddStringMember(L"b", L"\u00e4");
  document.AddArrayMember(L"list");
  TJsonValue number(1.5);
  document.AppendToArray(L"list", number);
  EXPECT_TRUE(number.IsNull());  // moved
  document.Write();
  EXPECT_STREQ(
      L"{\n    \"b\": \"x\\\"y\",\n    \"value\": -5,\n    \"b\": \"\u00e4\",\n    \"list\": [\n        1.5\n    ]\n}",
      document.GetText());
}

// The report takes entry.Root() twice, once into an array and once as a member. Because entry is
// destroyed at the end of the inner block, the written text proves the report holds its own
// copies.
TEST(JSONDocument, AnObjectFromAnotherDocumentIsCopiedAndOutlivesIt) {
  CJSONDocument report;
  report.AddArrayMember(L"list");
  {
    CJSONDocument entry;
    entry.AddStringMember(L"name", std::wstring(100, L'n').c_str());
    entry.AddArrayMember(L"inner");
    TJsonValue number(static_cast<int64_t>(7));
    entry.AppendToArray(L"inner", number);
    // AppendToArray returns 0 when the named array exists and the value was appended.
    EXPECT_EQ(0, report.AppendToArray(L"list", entry.Root()));
    report.AddMember(L"single", entry.Root());
  }
  report.Write();
  // The same object is indented one level deeper inside "list" than it is as the member "single".
  const std::wstring strEntry = L"{\n        \"name\": \"" + std::wstring(100, L'n') +
                                L"\",\n        \"inner\": [\n            7\n        ]\n    }";
  EXPECT_EQ(L"{\n    \"list\": [\n        {\n            \"name\": \"" + std::wstring(100, L'n') +
                L"\",\n            \"inner\": [\n                7\n            ]\n        }\n    ],\n" +
                L"    \"single\": " + strEntry + L"\n}",
            std::wstring(report.GetText()));
}

// AppendToArray returns 1, and leaves the value in place, both when no member has the name and
// when the member is not an array.
TEST(JSONDocument, AppendToArrayNeedsAnArrayOfThatName) {
  CJSONDocument document;
  document.AddStringMember(L"text", L"t");
  TJsonValue number(1);
  EXPECT_EQ(1, document.AppendToArray(L"missing", number));
  EXPECT_EQ(1, document.AppendToArray(L"text", number));
  EXPECT_TRUE(number.IsInt());  // untouched
  document.Write();
  EXPECT_STREQ(L"{\n    \"text\": \"t\"\n}", document.GetText());
}

// Clear drops the members and the text but keeps the language read from the request and the
// decimal-place limit. With the limit at 2, 3.14159 is written as 3.14, and a cleared document
// writes "{}".
TEST(JSONDocument, ClearEmptiesTheDocumentButKeepsRequestAndDecimalPlaces) {
  CJSONDocument document;
  document.ReadRequest(L"QVMGetJSON{\"language\":4}");
  document.SetMaxDecimalPlaces(2);
  TJsonValue number(3.14159);
  document.AddMember(L"value", number);
  document.Write();
  EXPECT_STREQ(L"{\n    \"value\": 3.14\n}", document.GetText());
  document.Clear();
  EXPECT_FALSE(document.HasText());
  // After Clear, GetText returns an empty string rather than null.
  EXPECT_STREQ(L"", document.GetText());
  EXPECT_EQ(4u, document.GetLanguage());
  EXPECT_EQ(2, document.GetMaxDecimalPlaces());
  document.Write();
  EXPECT_STREQ(L"{}", document.GetText());
}

}  // namespace
