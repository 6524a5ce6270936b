// The reports the monitor writes validate against the report's JSON schema kept beside the code,
// and the schema is strict enough to catch a report that breaks it.

#include "JSONDocument.h"
#include "JSONGenerator.h"
#include "LMTrans.h"
#include "StatusResult.h"
#include "TranslationFixtures.h"
#include "TranslationWriter.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Reads the whole schema file in binary mode. If the file cannot be opened it returns an empty
// string, which SetUp then fails to parse and reports with the path.
std::string ReadSchemaText() {
  // The unique_ptr closes the file with fclose on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pFile(fopen(REPORT_SCHEMA_PATH, "rb"), fclose);
  std::string strText;
  if (!pFile) return strText;
  char aBuffer[4096];
  // Appends 4096-byte chunks until fread returns 0, which happens at end of file or on a read
  // error.
  for (size_t n; (n = fread(aBuffer, 1, sizeof(aBuffer), pFile.get())) > 0;) strText.append(aBuffer, n);
  return strText;
}

class JSONSchema : public testing::Test {
protected:
  void SetUp() override {
    rapidjson::Document schema;
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with a
    // null m_pSchema.
    ASSERT_FALSE(schema.Parse(ReadSchemaText().c_str()).HasParseError()) << "cannot read " << REPORT_SCHEMA_PATH;
    m_pSchema = std::make_unique<rapidjson::SchemaDocument>(schema);
  }

  // Empty when the written report validates, else where it breaks the schema.
  std::string Violation(const std::wstring& strReport) {
    rapidjson::Document report;
    // An unparsable report also gives a non-empty result, so callers count "not JSON" as a
    // violation like any schema error.
    if (report.Parse<rapidjson::kParseDefaultFlags, TJsonEncoding>(strReport.c_str()).HasParseError())
      return "not JSON";
    rapidjson::SchemaValidator validator(*m_pSchema);
    // Accept feeds the parsed report to the validator as SAX events and returns true only when no
    // schema keyword rejected it.
    if (report.Accept(validator)) return {};
    rapidjson::StringBuffer where;
    // The result names the offending place as a JSON pointer URI fragment, followed by the schema
    // keyword that rejected it.
    validator.GetInvalidDocumentPointer().StringifyUriFragment(where);
    return std::string(where.GetString()) + ": " + validator.GetInvalidSchemaKeyword();
  }

  std::unique_ptr<rapidjson::SchemaDocument> m_pSchema;
};

// Every kind of entry and value a family may report.
TStatusResult FullResult() {
  TStatusResult result;
  result.m_ePrinterType = PRINTER_TYPE_CONTINUOUS_INK_JET;
  result.m_eOperationState = OPERATION_PRINTING;
  // Two PaperOut entries of different types, an entry with empty text and no native code, and a
  // hidden entry cover repeated and textless statuses. The values cover float, date, integer,
  // string, date-time and a default-constructed value.
  result.AddStatusEntry(PaperOut, STATUS_TYPE_ERROR, L"E1204 paper", 1204);
  result.AddStatusEntry(RibbonLow, STATUS_TYPE_WARNING, L"", NO_NATIVE_CODE);
  result.AddStatusEntry(PaperOut, STATUS_TYPE_INFO, L"repeated", 1);
  result.AddStatusCodeWithType(Printing, STATUS_TYPE_HIDDEN);
  result.AddConsumableValue(Ink, Level, TParameterValue(42.125, UNIT_PERCENT));
  result.AddConsumableValue(Ink, ExpiryDate, TParameterValue(TDateText{L"2025-03-01"}));
  result.AddConsumableValue(Solvent, RemainingVolume, TParameterValue(static_cast<int64_t>(350), UNIT_ML));
  result.AddValue(FirmwareVersion, TParameterValue(L"4.2.1"));
  result.AddValue(TotalPrintCount, TParameterValue(DWORD{123456}));
  result.AddValue(JobSelectionDate, TParameterValue(TDateTimeText{L"2024-06-01 08:00:00"}));
  result.AddValue(TotalPrintLength, TParameterValue(1234.5, UNIT_M));
  result.AddValue(CurrentJob, TParameterValue());
  return result;
}

TEST_F(JSONSchema, WrittenReportsValidate) {
  // German texts from a translation file, umlauts included.
  const std::wstring strFile = TestFilePath(L".trans");
  ASSERT_TRUE(WriteTranslationFile(
      strFile, CTranslationWriter().Compressed(MakeTranslationXml(
                   {{L"German", {{L"Paper out", L"Papier leer"}, {L"Level", L"F\u00fcllstand"}}}}))));
  CDriverFilesSystem system;
  system.m_vecDependentFiles = {strFile};
  LMTrans trans(system, L"Label Printer");

  TStatusResult notReached;
  // Only the operation state is set; the printer type and the entry lists keep their defaults.
  notReached.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
  struct TCase {
    const char* pszCase;
    TStatusResult result;
    bool bHardwareDescription;
  };
  const TCase aCases[] = {
      {"printer not reached", notReached, false},
      {"everything", FullResult(), false},
      {"everything with the printers' texts", FullResult(), true},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    CJSONDocument document;
    // The temporary generator writes into document. The printer name holds an escaped quote, and
    // the last argument decides whether the printers' own texts are written.
    CJSONGenerator(c.result, L"Ink Jet \"1\"", L"status3", 4, &document, &trans, c.bHardwareDescription);
    EXPECT_EQ("", Violation(document.GetText()));
  }
}

TEST_F(JSONSchema, CatchesABrokenReport) {
  CJSONDocument document;
  CDriverFilesSystem system;
  LMTrans trans(system, L"Label Printer");
  // Unlike the first test, the report text comes from GetReport, not from the document.
  CJSONGenerator generator(FullResult(), L"Label Printer", L"status3", 0, &document, &trans, true);
  const std::wstring strReport = generator.GetReport();
  // The unedited report must validate, so each failure below can only come from its single edit.
  ASSERT_EQ("", Violation(strReport));
  struct TCase {
    const wchar_t* pFind;
    const wchar_t* pReplace;
  };
  const TCase aCases[] = {
      {L"\"version\": \"1\"", L"\"version\": 1"},
      {L"\"overallStatus\": \"error\"", L"\"overallStatus\": \"bad\""},
      {L"\"printerName\": \"Label Printer\",", L""},
      {L"\"value\": 350", L"\"value\": \"350\""},
      {L"\"value\": 123456", L"\"value\": 1.5"},
      {L"\"unit\": \"ml\"", L"\"unit\": \"litres\""},
      {L"\"item\": \"consumable\"", L"\"item\": \"state\""},
      {L"\"hardwareDescription\": \"E1204 paper\"", L"\"hardwareDescription\": \"\""},
      {L"\"type\": \"string\"", L"\"type\": \"text\""},
      {L"\"longString\"", L"\"description\""},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pFind);
    std::wstring strBroken = strReport;
    // Each case edits a fresh copy and replaces only the first occurrence, so edits never add up.
    // A search text missing from the report stops the test instead of passing unnoticed.
    const size_t nAt = strBroken.find(c.pFind);
    ASSERT_NE(std::wstring::npos, nAt);
    strBroken.replace(nAt, wcslen(c.pFind), c.pReplace);
    // Any non-empty result counts, including "not JSON".
    EXPECT_NE("", Violation(strBroken));
  }
}

}  // namespace
