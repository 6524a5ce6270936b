// The texts of the small enumerations, as the JSON report writes them.

#include "StatusEnums.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusEnums, EveryValueHasItsTextAndOthersTheUnknownText) {
  struct TCase {
    // Every converter has the same signature, so one table covers all five enumerations.
    LPCWSTR (*pToString)(DWORD);
    DWORD dwValue;
    const wchar_t* pText;
  };
  // Each enumeration is checked through its last value and one past it, and an out-of-range value
  // gets a text naming its enumeration. Printer types are written as spaced, capitalised words,
  // unlike the camel case of the others. The largest DWORD is also checked for the parameter value
  // type.
  const TCase aCases[] = {
      {EStatusTypeToString, STATUS_TYPE_ERROR, L"error"},
      {EStatusTypeToString, STATUS_TYPE_ERROR_FATAL, L"errorFatal"},
      {EStatusTypeToString, STATUS_TYPE_INFO, L"info"},
      {EStatusTypeToString, STATUS_TYPE_HIDDEN, L"hidden"},
      {EStatusTypeToString, STATUS_TYPE_WARNING, L"warning"},
      {EStatusTypeToString, STATUS_TYPE_WARNING_STOPPED, L"warningStopped"},
      {EStatusTypeToString, 6, L"-UNKNOWN EStatusType-"},
      {EOveralllStatusToString, OVERALL_ERROR, L"error"},
      {EOveralllStatusToString, OVERALL_WARNING, L"warning"},
      {EOveralllStatusToString, OVERALL_OK, L"ok"},
      {EOveralllStatusToString, 3, L"-UNKNOWN EOveralllStatus-"},
      {EOperationStateToString, OPERATION_UNKNOWN, L"unknown"},
      {EOperationStateToString, OPERATION_BUSY, L"busy"},
      {EOperationStateToString, OPERATION_OFFLINE, L"offline"},
      {EOperationStateToString, OPERATION_ONLINE, L"online"},
      {EOperationStateToString, OPERATION_PAUSED, L"paused"},
      {EOperationStateToString, OPERATION_PRINTING, L"printing"},
      {EOperationStateToString, OPERATION_NOT_ACCESSIBLE, L"notAccessible"},
      {EOperationStateToString, 7, L"-UNKNOWN EOperationState-"},
      {EPrinterTypeToString, PRINTER_TYPE_UNKNOWN, L"Unknown"},
      {EPrinterTypeToString, PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, L"High Resolution Ink Jet"},
      {EPrinterTypeToString, PRINTER_TYPE_CONTINUOUS_INK_JET, L"Continuous Ink Jet"},
      {EPrinterTypeToString, PRINTER_TYPE_THERMAL_TRANSFER_OVERPRINT, L"Thermal Transfer Overprint"},
      {EPrinterTypeToString, PRINTER_TYPE_LASER_MARKER, L"Laser Marker"},
      {EPrinterTypeToString, PRINTER_TYPE_THERMAL_INK_JET, L"Thermal Ink Jet"},
      {EPrinterTypeToString, PRINTER_TYPE_THERMAL_TRANSFER_LABEL, L"Thermal Transfer Label"},
      {EPrinterTypeToString, PRINTER_TYPE_COLOR_INK_JET_LABEL, L"Color Ink Jet Label"},
      {EPrinterTypeToString, PRINTER_TYPE_DROP_ON_DEMAND, L"Drop on Demand"},
      {EPrinterTypeToString, PRINTER_TYPE_LABEL_APPLICATOR, L"Label Applicator"},
      {EPrinterTypeToString, 10, L"-UNKNOWN EPrinterType-"},
      {EParameterValueTypeToString, VALUE_TYPE_UNDEFINED, L"undefined"},
      {EParameterValueTypeToString, VALUE_TYPE_DATE, L"date"},
      {EParameterValueTypeToString, VALUE_TYPE_DATETIME, L"datetime"},
      {EParameterValueTypeToString, VALUE_TYPE_FLOAT, L"float"},
      {EParameterValueTypeToString, VALUE_TYPE_INTEGER, L"integer"},
      {EParameterValueTypeToString, VALUE_TYPE_STRING, L"string"},
      {EParameterValueTypeToString, 6, L"-UNKNOWN EParameterValueType-"},
      {EParameterValueTypeToString, 0xFFFFFFFF, L"-UNKNOWN EParameterValueType-"},
  };
  // The value is printed on failure, since many rows share a converter.
  for (const TCase& c : aCases) EXPECT_STREQ(c.pText, c.pToString(c.dwValue)) << c.dwValue;
}

}  // namespace
