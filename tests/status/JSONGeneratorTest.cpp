// The JSON status report written from a status result: the members in their order, the overall
// status, one object per status code, consumables in ascending order, values by their type, and
// which texts are translated.

#include "ConsumableParameters.h"
#include "Exception.h"
#include "FakeSystem.h"
#include "JSONDocument.h"
#include "JSONGenerator.h"
#include "LMTrans.h"
#include "StatusResult.h"
#include "StatusTexts.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// Passed to every generator in Report, and it must match the "[4]" that Marked expects.
constexpr DWORD GERMAN = 4;

// Marks every text it is asked to translate with the language, so a report shows which texts went
// through the translator.
class CMarkingTrans : public LMTrans {
public:
  // The fake system lives in a function-local static. It is therefore built before the base
  // constructor uses it and outlives every translator.
  CMarkingTrans() : LMTrans(System(), L"Label Printer") {}
  LPCWSTR Translate(LPCWSTR pText, DWORD dwLanguage) override {
    // A deque never moves its existing elements on emplace_back, so each returned pointer stays
    // valid for the translator's whole life.
    return m_dqTexts.emplace_back(L"[" + std::to_wstring(dwLanguage) + L"]" + pText).c_str();
  }

private:
  static CSystem& System() {
    static CFakeSystem system;
    return system;
  }
  // Owns every marked text handed out by Translate.
  std::deque<std::wstring> m_dqTexts;
};

// The report of a result, with the marking translator, in German.
std::wstring Report(const TStatusResult& result, bool bHardwareDescription = false) {
  // Builds the generator against a fresh document and translator, so the two can be compared right
  // after.
  CJSONDocument document;
  CMarkingTrans trans;
  CJSONGenerator generator(result, L"Label Printer", L"status3", GERMAN, &document, &trans, bHardwareDescription);
  // Checks that the returned report and the document's written text are the same string.
  EXPECT_STREQ(generator.GetReport().c_str(), document.GetText());
  return generator.GetReport();
}

// The text between "\"name\": " and the end of its line: the first member of that name.
std::wstring Member(const std::wstring& strReport, const std::wstring& strName) {
  const std::wstring strKey = L"\"" + strName + L"\": ";
  const size_t nStart = strReport.find(strKey);
  // A name that does not occur yields "(absent)", so tests can assert that a member is left out.
  if (nStart == std::wstring::npos) return L"(absent)";
  const size_t nValue = nStart + strKey.size();
  // The value keeps its trailing comma when it is not the last member, e.g. "\"warning\",". For
  // the last line of the report, find returns npos and substr takes the rest of the text.
  return strReport.substr(nValue, strReport.find(L'\n', nValue) - nValue);
}

size_t Count(const std::wstring& strReport, const std::wstring& strPart) {
  size_t nCount = 0;
  // The search resumes one character after each match, so overlapping matches count: "aa" in "aaa"
  // counts 2.
  for (size_t n = strReport.find(strPart); n != std::wstring::npos; n = strReport.find(strPart, n + 1)) ++nCount;
  return nCount;
}

// The form a translated German text takes in the report: a quoted string starting with "[4]".
std::wstring Marked(LPCWSTR pText) { return L"\"[4]" + std::wstring(pText) + L"\""; }

// The full expected report. It shows the fixed $schema and version "1" and the echoed
// responseType. Codes and type names are written as they are, while only shortString, longString
// and the descriptions carry the "[4]" mark. There is no hardwareDescription, because the flag is
// false.
TEST(JSONGenerator, WritesTheMembersInTheirOrderAndTranslatesOnlyTexts) {
  TStatusResult result;
  result.m_ePrinterType = PRINTER_TYPE_THERMAL_TRANSFER_LABEL;
  result.m_eOperationState = OPERATION_ONLINE;
  result.AddStatusEntry(PaperLow, STATUS_TYPE_WARNING, L"Paper near end", 7);
  result.AddConsumableValue(Media, Level, TParameterValue(55.5, UNIT_PERCENT));
  result.AddValue(FirmwareVersion, TParameterValue(L"V1.2"));

  // Descriptions are built from the text functions, so only their position and marking are
  // checked, not their wording.
  const std::wstring strExpected =
      L"{\n"
      L"    \"$schema\": \"LM_GetJSONStatusFromPrinter.jschema\",\n"
      L"    \"printerName\": \"Label Printer\",\n"
      L"    \"version\": \"1\",\n"
      L"    \"responseType\": \"status3\",\n"
      L"    \"overallStatus\": \"warning\",\n"
      L"    \"operationState\": \"online\",\n"
      L"    \"printerType\": \"Thermal Transfer Label\",\n"
      L"    \"deviceStatus\": [\n"
      L"        {\n"
      L"            \"item\": \"warning\",\n"
      L"            \"type\": \"string\",\n"
      L"            \"internalId\": \"PaperLow\",\n"
      L"            \"shortString\": \"[4]Paper low\",\n"
      L"            \"longString\": \"[4]Printer is low on paper.\"\n"
      L"        }\n"
      L"    ],\n"
      L"    \"deviceConsumables\": [\n"
      L"        {\n"
      L"            \"item\": \"consumable\",\n"
      L"            \"internalId\": \"Media\",\n"
      L"            \"shortDescription\": " + Marked(EConsumableIDToShortString(Media)) + L",\n"
      L"            \"longDescription\": " + Marked(EConsumableIDToLongString(Media)) + L",\n"
      L"            \"consumableParameters\": [\n"
      L"                {\n"
      L"                    \"item\": \"state\",\n"
      L"                    \"type\": \"float\",\n"
      L"                    \"internalId\": \"Level\",\n"
      L"                    \"unit\": \"percent\",\n"
      L"                    \"value\": 55.5,\n"
      L"                    \"shortDescription\": \"[4]Level\",\n"
      L"                    \"longDescription\": \"[4]Consumable current level.\"\n"
      L"                }\n"
      L"            ]\n"
      L"        }\n"
      L"    ],\n"
      L"    \"deviceParameters\": [\n"
      L"        {\n"
      L"            \"item\": \"state\",\n"
      L"            \"type\": \"string\",\n"
      L"            \"internalId\": \"FirmwareVersion\",\n"
      L"            \"unit\": \"\",\n"
      L"            \"value\": \"V1.2\",\n"
      L"            \"shortDescription\": \"[4]Firmware version\",\n"
      L"            \"longDescription\": " + Marked(EParameterIDToLongString(FirmwareVersion)) + L"\n"
      L"        }\n"
      L"    ]\n"
      L"}";
  EXPECT_EQ(strExpected, Report(result));
}

// In the cases, any error or fatal error makes the overall status "error", even after a warning of
// the same code. No entries with the printer not reached gives "error". Only info or hidden
// entries give "ok" even when the printer is not reached. A stopped warning gives "warning".
TEST(JSONGenerator, OverallStatusCountsEveryEntryBeforeRepeatsAreDropped) {
  struct TCase {
    const char* pszCase;
    std::vector<EStatusType> vecTypes;  // one entry each, all of the same code
    EOperationState eState;
    const wchar_t* pOverall;
  };
  const TCase aCases[] = {
      {"nothing, printer not reached", {}, OPERATION_NOT_ACCESSIBLE, L"\"error\","},
      {"nothing, printer online", {}, OPERATION_ONLINE, L"\"ok\","},
      {"warning then error", {STATUS_TYPE_WARNING, STATUS_TYPE_ERROR}, OPERATION_ONLINE, L"\"error\","},
      {"error then warning", {STATUS_TYPE_ERROR, STATUS_TYPE_WARNING}, OPERATION_ONLINE, L"\"error\","},
      {"fatal error", {STATUS_TYPE_ERROR_FATAL}, OPERATION_ONLINE, L"\"error\","},
      {"info and hidden", {STATUS_TYPE_INFO, STATUS_TYPE_HIDDEN}, OPERATION_NOT_ACCESSIBLE, L"\"ok\","},
      {"warning stopped", {STATUS_TYPE_WARNING_STOPPED}, OPERATION_ONLINE, L"\"warning\","},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    TStatusResult result;
    result.m_eOperationState = c.eState;
    // Every entry uses PaperOut, so only the first reaches deviceStatus while all of them count
    // for the overall status.
    for (EStatusType eType : c.vecTypes) result.AddStatusCodeWithType(PaperOut, eType);
    const std::wstring strReport = Report(result);
    EXPECT_EQ(c.pOverall, Member(strReport, L"overallStatus"));
    if (c.vecTypes.empty()) {
      EXPECT_EQ(L"[]", Member(strReport, L"deviceStatus"));
    } else {
      // The first entry of the code stands for all.
      EXPECT_EQ(1u, Count(strReport, L"\"internalId\": \"PaperOut\""));
      // The kept entry shows the first type. For "warning then error" it reads "warning" while the
      // overall status reads "error".
      EXPECT_EQ(L"\"" + std::wstring(EStatusTypeToString(c.vecTypes[0])) + L"\",", Member(strReport, L"item"));
    }
    // With no consumables or parameters these arrays are left out entirely, whereas deviceStatus
    // is written empty.
    EXPECT_EQ(L"(absent)", Member(strReport, L"deviceConsumables"));
    EXPECT_EQ(L"(absent)", Member(strReport, L"deviceParameters"));
  }
}

// RibbonOut appears twice. The order of first appearance decides the output order, and the repeat
// is dropped together with its text.
TEST(JSONGenerator, KeepsTheFirstEntryOfEachCodeInTheResultsOrder) {
  TStatusResult result;
  result.AddStatusEntry(RibbonOut, STATUS_TYPE_WARNING, L"first", 1);
  result.AddStatusEntry(PaperOut, STATUS_TYPE_ERROR, L"", 2);
  result.AddStatusEntry(RibbonOut, STATUS_TYPE_ERROR, L"second", 3);
  result.AddStatusEntry(HeadOpen, STATUS_TYPE_INFO, L"head", 4);
  const std::wstring strReport = Report(result, true);
  const size_t nRibbon = strReport.find(L"\"RibbonOut\"");
  const size_t nPaper = strReport.find(L"\"PaperOut\"");
  const size_t nHead = strReport.find(L"\"HeadOpen\"");
  EXPECT_LT(nRibbon, nPaper);
  EXPECT_LT(nPaper, nHead);
  EXPECT_EQ(1u, Count(strReport, L"\"RibbonOut\""));
  // Printers' own texts only where there is one, and the first entry's.
  EXPECT_EQ(2u, Count(strReport, L"\"hardwareDescription\""));
  EXPECT_EQ(L"\"first\"", Member(strReport, L"hardwareDescription"));
  EXPECT_EQ(std::wstring::npos, strReport.find(L"second"));
  // With the flag off, no entry gets a hardwareDescription.
  EXPECT_EQ(0u, Count(Report(result, false), L"\"hardwareDescription\""));
}

// Consumables are written in ascending ID order, so Ink comes before Cartridge1 even though
// Cartridge1 was added first. Parameters within each consumable keep the order they were added in.
TEST(JSONGenerator, ConsumablesInAscendingOrderWithTheirParametersInStoredOrder) {
  TStatusResult result;
  result.AddConsumableValue(Cartridge1, Level, TParameterValue(static_cast<int64_t>(80), UNIT_PERCENT));
  result.AddConsumableValue(Ink, ExpiryDate, TParameterValue(TDateText{L"2025-01-31"}));
  result.AddConsumableValue(Cartridge1, SerialNumber, TParameterValue(L"C-1"));
  result.AddConsumableValue(Ink, Level, TParameterValue(static_cast<int64_t>(-5), UNIT_PERCENT));
  const std::wstring strReport = Report(result);
  const size_t nInk = strReport.find(L"\"internalId\": \"Ink\"");
  const size_t nInkExpiry = strReport.find(L"\"internalId\": \"ExpiryDate\"");
  const size_t nInkLevel = strReport.find(L"\"value\": -5,");
  const size_t nCartridge = strReport.find(L"\"internalId\": \"Cartridge1\"");
  const size_t nCartridgeLevel = strReport.find(L"\"value\": 80,");
  const size_t nSerial = strReport.find(L"\"value\": \"C-1\"");
  // Later comparisons against npos would be meaningless, so the test stops here if the Ink level
  // is missing.
  ASSERT_NE(std::wstring::npos, nInkLevel);
  EXPECT_LT(nInk, nInkExpiry);
  EXPECT_LT(nInkExpiry, nInkLevel);
  EXPECT_LT(nInkLevel, nCartridge);
  EXPECT_LT(nCartridge, nCartridgeLevel);
  EXPECT_LT(nCartridgeLevel, nSerial);
  EXPECT_EQ(2u, Count(strReport, L"\"item\": \"consumable\""));
  // The first "value" in the report belongs to Ink's expiry date because Ink is written first, and
  // a date is quoted.
  EXPECT_EQ(L"\"2025-01-31\",", Member(strReport, L"value"));  // a date is a string
  EXPECT_EQ(L"(absent)", Member(strReport, L"deviceParameters"));
}

// Each kind of value gets its own type name. Floats are rounded to two places, half away from
// zero, and whole floats keep ".0". 64-bit and DWORD values are integers. Dates, date-times and
// strings are quoted and escaped. An empty value is "undefined". The unit is empty for UNIT_NONE
// and for valueless kinds.
TEST(JSONGenerator, ValuesAreWrittenByTheirType) {
  struct TCase {
    TParameterValue value;
    const wchar_t* pType;
    const wchar_t* pUnit;
    const wchar_t* pValue;
  };
  const TCase aCases[] = {
      {TParameterValue(3.14159, UNIT_ML), L"\"float\",", L"\"ml\",", L"3.14,"},
      {TParameterValue(99.999, UNIT_PERCENT), L"\"float\",", L"\"percent\",", L"100.0,"},
      {TParameterValue(12.0, UNIT_M), L"\"float\",", L"\"m\",", L"12.0,"},
      {TParameterValue(0.005, UNIT_M), L"\"float\",", L"\"m\",", L"0.01,"},  // half away from zero
      {TParameterValue(-0.125, UNIT_M), L"\"float\",", L"\"m\",", L"-0.13,"},
      {TParameterValue(static_cast<int64_t>(-5), UNIT_PERCENT), L"\"integer\",", L"\"percent\",", L"-5,"},
      {TParameterValue(static_cast<int64_t>(5000000000), UNIT_NONE), L"\"integer\",", L"\"\",", L"5000000000,"},
      {TParameterValue(DWORD{7}), L"\"integer\",", L"\"\",", L"7,"},
      {TParameterValue(TDateTimeText{L"2024-05-01 10:00"}), L"\"datetime\",", L"\"\",", L"\"2024-05-01 10:00\","},
      {TParameterValue(L"Job \"A\""), L"\"string\",", L"\"\",", L"\"Job \\\"A\\\"\","},
      {TParameterValue(), L"\"undefined\",", L"\"\",", L"\"-UNKNOWN TYPE-\","},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pValue);
    TStatusResult result;
    result.AddValue(TotalPrintLength, c.value);
    const std::wstring strReport = Report(result);
    EXPECT_EQ(c.pType, Member(strReport, L"type"));
    EXPECT_EQ(c.pUnit, Member(strReport, L"unit"));
    EXPECT_EQ(c.pValue, Member(strReport, L"value"));
  }
}

// A fresh document starts at 324 decimal places. Generating a report with a float sets it to 2,
// and Clear does not restore it.
TEST(JSONGenerator, AFractionKeepsTheDocumentAtTwoPlaces) {
  CJSONDocument document;
  CMarkingTrans trans;
  TStatusResult result;
  EXPECT_EQ(324, document.GetMaxDecimalPlaces());
  result.AddValue(TotalPrintLength, TParameterValue(1.5, UNIT_M));
  // The generator is a temporary, yet the limit it set stays in the document after it is
  // destroyed.
  CJSONGenerator(result, L"P", L"", 0, &document, &trans, false);
  EXPECT_EQ(2, document.GetMaxDecimalPlaces());
  document.Clear();
  EXPECT_EQ(2, document.GetMaxDecimalPlaces());
}

// The request asks for version 7, but the report's version member stays "1".
TEST(JSONGenerator, VersionIsOneWhateverTheRequestAsked) {
  CJSONDocument document;
  document.ReadRequest(L"QVMGetJSON{\"version\":7}");
  CMarkingTrans trans;
  CJSONGenerator generator(TStatusResult(), L"P", L"status", document.GetLanguage(), &document, &trans, false);
  EXPECT_EQ(L"\"1\",", Member(generator.GetReport(), L"version"));
}

// An out-of-range status ID, parameter ID and unit each get their unknown text. internalId is
// written as it is, while shortString goes through the translator and is marked.
TEST(JSONGenerator, CodesOutsideTheEnumerationsGetTheUnknownTexts) {
  TStatusResult result;
  result.AddStatusEntry(static_cast<EStatusID>(5000), STATUS_TYPE_ERROR, L"", NO_NATIVE_CODE);
  result.AddValue(static_cast<EParameterID>(99),
                  TParameterValue(static_cast<int64_t>(1), static_cast<EParameterUnit>(42)));
  const std::wstring strReport = Report(result);
  EXPECT_EQ(L"\"-UNKNOWN EStatusID-\",", Member(strReport, L"internalId"));
  EXPECT_EQ(Marked(L"-UNKNOWN EStatusID-") + L",", Member(strReport, L"shortString"));
  EXPECT_EQ(L"\"-UNKNOWN EParameterUnit-\",", Member(strReport, L"unit"));
}

// Each case makes one more argument non-null. Each one throws a CException naming the message, the
// file "JSONGenerator", a line and the constructor. Since the first case is all null, the printer
// name is checked first.
TEST(JSONGenerator, MissingArgumentsThrow) {
  CJSONDocument document;
  CMarkingTrans trans;
  const TStatusResult result;
  struct TCase {
    LPCWSTR pPrinterName;
    LPCWSTR pResponseType;
    CJSONDocument* pJson;
    LMTrans* pTrans;
    const char* pszMessage;
    DWORD dwLine;
  };
  const TCase aCases[] = {
      {nullptr, nullptr, nullptr, nullptr, "printerName == NULL", 10},
      {L"P", nullptr, &document, &trans, "responseType == NULL", 11},
      {L"P", L"", nullptr, &trans, "pJson == NULL", 12},
      {L"P", L"", &document, nullptr, "pTrans == NULL", 13},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszMessage);
    // Anything printed to stdout during the call is captured and then dropped, keeping the test
    // output quiet.
    testing::internal::CaptureStdout();
    try {
      CJSONGenerator(result, c.pPrinterName, c.pResponseType, 0, c.pJson, c.pTrans, false);
      ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
      EXPECT_STREQ(c.pszMessage, e.GetMessage());
      EXPECT_STREQ("JSONGenerator", e.GetFile());
      EXPECT_EQ(c.dwLine, e.GetLine());
      EXPECT_STREQ("CJSONGenerator::CJSONGenerator", e.GetFunction());
    }
    testing::internal::GetCapturedStdout();
  }
  // None of the failed constructions wrote text into the shared document.
  EXPECT_FALSE(document.HasText());
}

}  // namespace
