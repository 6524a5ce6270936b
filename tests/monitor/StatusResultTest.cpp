// The status result of one query: its writers and readers, typed values, and the fixed mappings of
// status types, printer types, dates and codes.

#include "StatusResult.h"

#include "LanguageTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each writer appends one entry, even when the ID repeats. AddStatusCode adds empty text, and
// writers without a native code store NO_NATIVE_CODE. The first two entries show the types these
// writers give these IDs.
TEST(StatusResult, StatusWritersFillTheEntryAndKeepRepeats) {
  TStatusResult result;
  result.AddStatus(PaperOut, L"paper end");
  result.AddStatusCode(Printing);
  result.AddStatusEntry(SyntaxError, STATUS_TYPE_WARNING, L"bad reply", 13);
  result.AddStatusWithType(PaperOut, STATUS_TYPE_INFO, L"again");
  result.AddStatusCodeWithType(Offline, STATUS_TYPE_ERROR_FATAL);

  struct TExpected {
    EStatusType eType;
    EStatusID eID;
    const wchar_t* pText;
    DWORD nNativeCode;
  };
  const TExpected aExpected[] = {
      {STATUS_TYPE_ERROR, PaperOut, L"paper end", NO_NATIVE_CODE},
      {STATUS_TYPE_HIDDEN, Printing, L"", NO_NATIVE_CODE},
      {STATUS_TYPE_WARNING, SyntaxError, L"bad reply", 13},
      {STATUS_TYPE_INFO, PaperOut, L"again", NO_NATIVE_CODE},
      {STATUS_TYPE_ERROR_FATAL, Offline, L"", NO_NATIVE_CODE},
  };
  ASSERT_EQ(std::size(aExpected), result.m_vecStatus.size());
  for (size_t i = 0; i < std::size(aExpected); ++i) {
    // Labels any failure with the index of the entry.
    SCOPED_TRACE(i);
    const TStatusEntry& entry = result.m_vecStatus[i];
    EXPECT_EQ(aExpected[i].eType, entry.m_eType);
    EXPECT_EQ(aExpected[i].eID, entry.m_eID);
    EXPECT_EQ(aExpected[i].pText, entry.m_strHardwareDescription);
    EXPECT_EQ(aExpected[i].nNativeCode, entry.m_nNativeCode);
  }
  // NO_NATIVE_CODE is the all-ones DWORD.
  EXPECT_EQ(0xFFFFFFFFu, NO_NATIVE_CODE);
}

// AddValue ignores a second value for the same parameter, while AddConsumableValue keeps both, in
// order. GetConsumableLevel returns the first Level entry. A lookup that finds nothing returns a
// zeroed record with an undefined value.
TEST(StatusResult, AddValueKeepsTheFirstValueAndAddConsumableValueKeepsBoth) {
  TStatusResult result;
  result.AddValue(FirmwareVersion, TParameterValue(L"V1"));
  result.AddValue(FirmwareVersion, TParameterValue(L"V2"));
  result.AddValue(TotalPrintCount, TParameterValue(DWORD{7}));
  result.AddConsumableValue(Ink, Level, TParameterValue(int64_t{40}, UNIT_PERCENT));
  result.AddConsumableValue(Ink, Level, TParameterValue(int64_t{30}, UNIT_PERCENT));
  result.AddConsumableValue(Solvent, ExpiryDate, TParameterValue(TDateText{L"2025-01-31"}));

  ASSERT_EQ(2u, result.m_vecDeviceParameters.size());
  EXPECT_EQ(L"V1", result.GetValue(FirmwareVersion).m_value.ToString());
  EXPECT_EQ(L"7", result.GetValue(TotalPrintCount).m_value.ToString());
  // CurrentJob was never added.
  const TDeviceParameter absent = result.GetValue(CurrentJob);
  EXPECT_EQ(0u, absent.m_eParameter);
  EXPECT_EQ(VALUE_TYPE_UNDEFINED, absent.m_value.m_eValueType);

  const std::vector<TConsumableParameter> vecInk = result.GetConsumableValues(Ink);
  ASSERT_EQ(2u, vecInk.size());
  EXPECT_EQ(40, vecInk[0].m_value.m_nValue);
  EXPECT_EQ(30, vecInk[1].m_value.m_nValue);
  EXPECT_EQ(40, result.GetConsumableLevel(Ink).m_value.m_nValue);
  // Solvent has a parameter, but no level.
  const TConsumableParameter noLevel = result.GetConsumableLevel(Solvent);
  EXPECT_EQ(0u, noLevel.m_eConsumable);
  EXPECT_EQ(0u, noLevel.m_eParameter);
  EXPECT_EQ(VALUE_TYPE_UNDEFINED, noLevel.m_value.m_eValueType);
}

// Append takes the other result's printer type and operation state, and adds all of its entries
// without removing repeats. Clear empties the three lists and resets the operation state, but
// keeps the printer type.
TEST(StatusResult, AppendAddsEverythingAndTakesTheStatesAndClearKeepsThePrinterType) {
  TStatusResult target;
  target.m_ePrinterType = PRINTER_TYPE_LASER_MARKER;
  target.AddValue(FirmwareVersion, TParameterValue(L"V1"));
  TStatusResult other;
  other.m_ePrinterType = PRINTER_TYPE_THERMAL_INK_JET;
  other.m_eOperationState = OPERATION_PRINTING;
  other.AddStatusCode(InkLow);
  other.AddValue(FirmwareVersion, TParameterValue(L"V2"));
  other.AddConsumableValue(Ink, Level, TParameterValue(12.5, UNIT_PERCENT));

  target.Append(other);
  EXPECT_EQ(PRINTER_TYPE_THERMAL_INK_JET, target.m_ePrinterType);
  EXPECT_EQ(OPERATION_PRINTING, target.m_eOperationState);
  ASSERT_EQ(1u, target.m_vecStatus.size());
  ASSERT_EQ(2u, target.m_vecDeviceParameters.size());  // Append does not drop repeats
  EXPECT_EQ(L"V2", target.m_vecDeviceParameters[1].m_value.m_strValue);
  EXPECT_EQ(1u, target.m_vecConsumableParameters.size());

  target.Append(target);  // a result appended to itself doubles
  // The appended entries are those present before the call: 1 status entry becomes 2, and 2
  // parameters become 4, with V2 last.
  EXPECT_EQ(2u, target.m_vecStatus.size());
  EXPECT_EQ(4u, target.m_vecDeviceParameters.size());
  EXPECT_EQ(L"V2", target.m_vecDeviceParameters[3].m_value.m_strValue);

  target.Clear();
  EXPECT_TRUE(target.m_vecStatus.empty());
  EXPECT_TRUE(target.m_vecDeviceParameters.empty());
  EXPECT_TRUE(target.m_vecConsumableParameters.empty());
  EXPECT_EQ(OPERATION_UNKNOWN, target.m_eOperationState);
  EXPECT_EQ(PRINTER_TYPE_THERMAL_INK_JET, target.m_ePrinterType);
}

// Each constructor sets its value type and unit. ToString gives a fixed marker for an undefined
// value, empty text for a null string, integers in full, and floats rounded to two decimals with
// zeros trimmed. For example, 0.004 rounds to 0.00 and is written as "0".
TEST(ParameterValue, ConstructorsSetTheirTypeAndToStringWritesIt) {
  struct TCase {
    TParameterValue value;
    EParameterValueType eType;
    EParameterUnit eUnit;
    const wchar_t* pText;
  };
  const TCase aCases[] = {
      {TParameterValue(), VALUE_TYPE_UNDEFINED, UNIT_NONE, L"-UNKNOWN TYPE-"},
      {TParameterValue(std::wstring(L"A 1")), VALUE_TYPE_STRING, UNIT_NONE, L"A 1"},
      {TParameterValue(static_cast<const wchar_t*>(nullptr)), VALUE_TYPE_STRING, UNIT_NONE, L""},
      {TParameterValue(TDateText{L"2024-02-29"}), VALUE_TYPE_DATE, UNIT_NONE, L"2024-02-29"},
      {TParameterValue(TDateTimeText{L"2024-02-29 13:45"}), VALUE_TYPE_DATETIME, UNIT_NONE, L"2024-02-29 13:45"},
      {TParameterValue(int64_t{-42}, UNIT_ML), VALUE_TYPE_INTEGER, UNIT_ML, L"-42"},
      {TParameterValue(DWORD{4000000000}), VALUE_TYPE_INTEGER, UNIT_NONE, L"4000000000"},
      // Two decimals, rounded; then trailing zeros go, and a decimal point left alone.
      {TParameterValue(100.0, UNIT_M), VALUE_TYPE_FLOAT, UNIT_M, L"100"},
      {TParameterValue(0.126, UNIT_NONE), VALUE_TYPE_FLOAT, UNIT_NONE, L"0.13"},
      {TParameterValue(-2.5, UNIT_NONE), VALUE_TYPE_FLOAT, UNIT_NONE, L"-2.5"},
      {TParameterValue(12.50, UNIT_NONE), VALUE_TYPE_FLOAT, UNIT_NONE, L"12.5"},
      {TParameterValue(3.0, UNIT_NONE), VALUE_TYPE_FLOAT, UNIT_NONE, L"3"},
      {TParameterValue(0.004, UNIT_NONE), VALUE_TYPE_FLOAT, UNIT_NONE, L"0"},
      {TParameterValue(1234567.891, UNIT_HOURS), VALUE_TYPE_FLOAT, UNIT_HOURS, L"1234567.89"},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pText);
    EXPECT_EQ(c.eType, c.value.m_eValueType);
    EXPECT_EQ(c.eUnit, c.value.m_eUnit);
    EXPECT_EQ(c.pText, c.value.ToString());
  }
}

// Pairs of neighbouring IDs get different types, for example 448 is info and 449 is error, and
// 1795 is info and 1796 is error. The all-ones ID is treated as an error.
TEST(StatusResult, DefaultStatusTypes) {
  struct TCase {
    DWORD dwID;
    EStatusType eType;
  };
  const TCase aCases[] = {
      {0, STATUS_TYPE_ERROR},         {1, STATUS_TYPE_WARNING},         {3, STATUS_TYPE_HIDDEN},
      {5, STATUS_TYPE_INFO},          {7, STATUS_TYPE_WARNING_STOPPED}, {8, STATUS_TYPE_HIDDEN},
      {9, STATUS_TYPE_ERROR_FATAL},   {10, STATUS_TYPE_ERROR_FATAL},    {11, STATUS_TYPE_ERROR},
      {30, STATUS_TYPE_WARNING_STOPPED}, {62, STATUS_TYPE_ERROR},       {448, STATUS_TYPE_INFO},
      {449, STATUS_TYPE_ERROR},       {452, STATUS_TYPE_ERROR},         {453, STATUS_TYPE_INFO},
      {1795, STATUS_TYPE_INFO},       {1796, STATUS_TYPE_ERROR},        {2302, STATUS_TYPE_WARNING},
      {2303, STATUS_TYPE_ERROR},      {3092, STATUS_TYPE_HIDDEN},       {3093, STATUS_TYPE_WARNING},
      {3095, STATUS_TYPE_HIDDEN},     {3101, STATUS_TYPE_ERROR},        {3102, STATUS_TYPE_ERROR},
      {0xFFFFFFFF, STATUS_TYPE_ERROR},
  };
  for (const TCase& c : aCases) EXPECT_EQ(c.eType, GetDefaultStatusType(c.dwID)) << c.dwID;
}

TEST(StatusResult, PrinterTypesOfTheLanguageIds) {
  struct TGroup {
    EPrinterType eType;
    std::vector<DWORD> vecIds;
  };
  const TGroup aGroups[] = {
      {PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, {41, 85, 89, 92, 94, 96}},
      {PRINTER_TYPE_CONTINUOUS_INK_JET, {39, 50, 51, 54, 65, 75, 77, 87, 95, 97, 98}},
      {PRINTER_TYPE_THERMAL_TRANSFER_OVERPRINT, {21, 53, 93}},
      {PRINTER_TYPE_LASER_MARKER, {61, 74, 84, 91}},
      {PRINTER_TYPE_THERMAL_INK_JET, {70, 73, 82, 88}},
      {PRINTER_TYPE_THERMAL_TRANSFER_LABEL, {1, 2, 7, 12, 13, 15, 16, 22, 23, 24, 25, 46, 47, 48, 52, 78, 99}},
      {PRINTER_TYPE_COLOR_INK_JET_LABEL, {32, 80}},
      {PRINTER_TYPE_DROP_ON_DEMAND, {76, 83, 86, 90}},
      {PRINTER_TYPE_LABEL_APPLICATOR, {60}},
  };
  // Expected types for IDs 0 through 101 start as unknown and the listed groups fill in the rest.
  // So any ID not listed must map to unknown, and an ID that gains a type fails the test.
  std::vector<EPrinterType> vecExpected(102, PRINTER_TYPE_UNKNOWN);
  for (const TGroup& group : aGroups)
    for (DWORD dwId : group.vecIds) vecExpected[dwId] = group.eType;
  for (DWORD dwId = 0; dwId < vecExpected.size(); ++dwId)
    EXPECT_EQ(vecExpected[dwId], GetPrinterTypeFromBiDirType(dwId)) << dwId;
  EXPECT_EQ(PRINTER_TYPE_UNKNOWN, GetPrinterTypeFromBiDirType(0xFFFFFFFF));
}

TEST(StatusResult, FormatDateTextAndFormatCodeText) {
  struct TCase {
    const wchar_t* pText;
    DWORD dwFormat;
    const wchar_t* pExpected;
  };
  // Day-month-year text is split at its first and last slash and written year-month-day without
  // padding, so "1/2/23" becomes "23-2-1". A YYYYMMDD text of seven characters, or an empty one,
  // is reported with the input quoted. Format numbers 0 and 3 leave the text unchanged.
  const TCase aCases[] = {
      {L"31/12/2023", DATE_FORMAT_DAY_MONTH_YEAR, L"2023-12-31"},
      {L"1/2/23", DATE_FORMAT_DAY_MONTH_YEAR, L"23-2-1"},
      {L"a/b/c/d", DATE_FORMAT_DAY_MONTH_YEAR, L"d-b/c-a"},  // split at the first and the last "/"
      {L"12/2023", DATE_FORMAT_DAY_MONTH_YEAR, L"12/2023"},  // fewer than two "/": unchanged
      {L"2023-12-31", DATE_FORMAT_DAY_MONTH_YEAR, L"2023-12-31"},
      {L"20240229", DATE_FORMAT_YYYYMMDD, L"2024-02-29"},
      {L"2024022", DATE_FORMAT_YYYYMMDD, L"Wrong date: '2024022'"},
      {L"", DATE_FORMAT_YYYYMMDD, L"Wrong date: ''"},
      {L"31/12/2023", 0, L"31/12/2023"},
      {L"20240229", 3, L"20240229"},
  };
  for (const TCase& c : aCases) EXPECT_EQ(c.pExpected, FormatDateText(c.pText, c.dwFormat)) << c.pText;

  // The code is written in brackets as a signed number, so -1 gives "(Code: -1)".
  EXPECT_EQ(L"(Code: 0)", FormatCodeText(0));
  EXPECT_EQ(L"(Code: 1218)", FormatCodeText(1218));
  EXPECT_EQ(L"(Code: -1)", FormatCodeText(-1));
}

}  // namespace
