#pragma once
// The words of a StatusResponse: the printer names states, types, units, parameters and
// consumables with the system's own identifiers, and its status messages are the generic status
// texts. Every comparison is exact and case-sensitive; a word the printer should not send maps to
// "nothing known" and never fails.

#include "StatusResult.h"

#include <string>

// "unknown" ... "printing"; any other text is OPERATION_NOT_ACCESSIBLE.
EOperationState XmlOperationStateFromString(const std::wstring& strWord);
// "errorFatal", "info", "hidden", "warning", "warningStopped"; any other text ("error" too) is an error.
EStatusType XmlStatusTypeFromString(const std::wstring& strWord);
// "percent" ... "hours" ("mililitres" with one l, as the printers write it); any other text: no unit.
EParameterUnit XmlParameterUnitFromString(const std::wstring& strWord);
// The identifier names of EParameterID 1 to 30; any other text is 0.
EParameterID XmlParameterIDFromString(const std::wstring& strWord);
// The identifier names of EConsumableID 1 to 18; any other text is 0.
EConsumableID XmlConsumableIDFromString(const std::wstring& strWord);

// The generic status text table: code 0 is "Undefined", codes 1 to 62 have their short texts.
constexpr DWORD GENERIC_STATUS_TEXT_COUNT = 63;
const wchar_t* GenericStatusText(DWORD dwCode);
// The code whose text the message is (the first matching row); false when it is in no row.
bool FindGenericStatus(const std::wstring& strMessage, EStatusID& eID);
