/*
 * Turns the words of a StatusResponse into the system's enums and status codes. Small fixed word
 * tables map a word to its index in the table. Parameter and consumable names are matched against
 * the system's own identifier names. Status messages map back to generic codes. Each lookup is a
 * linear, exact comparison, and text that matches nothing gives a fixed fallback value instead of
 * failing.
 */
#include "XmlStatusWords.h"

#include "ConsumableParameters.h"
#include "StatusTexts.h"

namespace {

// The result is the index of the first equal word, cast to E, so each table must list its words in
// the enum's order starting at 0; for example "paused" is index 4.
template <class E, size_t N>
E FromWords(const std::wstring& strWord, const wchar_t* const (&apszWords)[N], E eOther) {
  for (size_t i = 0; i < N; ++i)
    if (strWord == apszWords[i]) return static_cast<E>(i);
  return eOther;
}

const wchar_t* const g_apszOperationStates[] = {L"unknown", L"busy", L"offline", L"online", L"paused", L"printing"};

// By EStatusType: "error" is the type the printer need not name.
const wchar_t* const g_apszStatusTypes[] = {L"", L"errorFatal", L"info", L"hidden", L"warning", L"warningStopped"};

const wchar_t* const g_apszUnits[] = {L"",        L"percent", L"picolitres", L"ppm",    L"picolitresPerPrint",
                                      L"meters",  L"mililitres", L"minutes", L"volts", L"inches", L"hours"};

// The lookups below stop at these identifiers inclusive, so a name past them is never found until
// these move.
constexpr DWORD PARAMETER_ID_LAST = TotalJetRunTime;
constexpr DWORD CONSUMABLE_ID_LAST = InkExpiryDate;

}  // namespace

EOperationState XmlOperationStateFromString(const std::wstring& strWord) {
  return FromWords(strWord, g_apszOperationStates, OPERATION_NOT_ACCESSIBLE);
}

EStatusType XmlStatusTypeFromString(const std::wstring& strWord) {
  return FromWords(strWord, g_apszStatusTypes, STATUS_TYPE_ERROR);
}

EParameterUnit XmlParameterUnitFromString(const std::wstring& strWord) {
  return FromWords(strWord, g_apszUnits, UNIT_NONE);
}

// Tries identifiers 1 through PARAMETER_ID_LAST in turn; 0 is never compared, so it can mean "no
// match".
EParameterID XmlParameterIDFromString(const std::wstring& strWord) {
  for (DWORD dwID = 1; dwID <= PARAMETER_ID_LAST; ++dwID)
    if (strWord == EParameterIDToString(dwID)) return static_cast<EParameterID>(dwID);
  return static_cast<EParameterID>(0);
}

EConsumableID XmlConsumableIDFromString(const std::wstring& strWord) {
  for (DWORD dwID = 1; dwID <= CONSUMABLE_ID_LAST; ++dwID)
    if (strWord == EConsumableIDToString(dwID)) return static_cast<EConsumableID>(dwID);
  return static_cast<EConsumableID>(0);
}

// Code 0 has its own fixed text, codes 1 to 62 take the short texts, and code 63 or higher gives
// null.
const wchar_t* GenericStatusText(DWORD dwCode) {
  if (dwCode == 0) return L"Undefined";
  return dwCode < GENERIC_STATUS_TEXT_COUNT ? EStatusIDToShortString(dwCode) : nullptr;
}

// Codes are tried from 0 upward, so a message that is the text of two codes gets the lower code;
// eID is written only on a match.
bool FindGenericStatus(const std::wstring& strMessage, EStatusID& eID) {
  for (DWORD dwCode = 0; dwCode < GENERIC_STATUS_TEXT_COUNT; ++dwCode) {
    if (strMessage != GenericStatusText(dwCode)) continue;
    eID = static_cast<EStatusID>(dwCode);
    return true;
  }
  return false;
}
