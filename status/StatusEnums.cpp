/*
 * Maps each value of the status enumerations to the text the JSON report writes, by calling
 * EnumText with the enumeration's first value and a fallback text for values outside it. The texts
 * stand in the order of the values declared in StatusEnums.h, so a new value needs its text at the
 * same position in its table.
 */
#include "StatusEnums.h"

#include "EnumText.h"

LPCWSTR EStatusTypeToString(DWORD dwType) {
  static const LPCWSTR aTexts[] = {L"error", L"errorFatal", L"info", L"hidden", L"warning", L"warningStopped"};
  return EnumText(aTexts, dwType, STATUS_TYPE_ERROR, L"-UNKNOWN EStatusType-");
}

LPCWSTR EOveralllStatusToString(DWORD dwStatus) {
  static const LPCWSTR aTexts[] = {L"error", L"warning", L"ok"};
  return EnumText(aTexts, dwStatus, OVERALL_ERROR, L"-UNKNOWN EOveralllStatus-");
}

LPCWSTR EOperationStateToString(DWORD dwState) {
  static const LPCWSTR aTexts[] = {L"unknown", L"busy",     L"offline",      L"online",
                                   L"paused",  L"printing", L"notAccessible"};
  return EnumText(aTexts, dwState, OPERATION_UNKNOWN, L"-UNKNOWN EOperationState-");
}

LPCWSTR EPrinterTypeToString(DWORD dwType) {
  // Unlike the camel-case identifiers of the other tables, these texts are readable names with
  // spaces.
  static const LPCWSTR aTexts[] = {
      L"Unknown",        L"High Resolution Ink Jet", L"Continuous Ink Jet",  L"Thermal Transfer Overprint",
      L"Laser Marker",   L"Thermal Ink Jet",         L"Thermal Transfer Label", L"Color Ink Jet Label",
      L"Drop on Demand", L"Label Applicator",
  };
  return EnumText(aTexts, dwType, PRINTER_TYPE_UNKNOWN, L"-UNKNOWN EPrinterType-");
}

LPCWSTR EParameterValueTypeToString(DWORD dwType) {
  static const LPCWSTR aTexts[] = {L"undefined", L"date", L"datetime", L"float", L"integer", L"string"};
  return EnumText(aTexts, dwType, VALUE_TYPE_UNDEFINED, L"-UNKNOWN EParameterValueType-");
}
