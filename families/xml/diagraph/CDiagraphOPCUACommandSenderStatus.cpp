/*
 * Reads the StatusData reply element. Its State text sets the operation state, its Label gives the
 * current job, and its ProductCount gives the total count. Each element of its StatusList with an
 * ID becomes a status entry. In-range IDs take their status identifier from the table below; other
 * IDs with a Text become an unknown error or warning, according to the element name.
 */
#include "CDiagraphOPCUACommandSenderStatus.h"

// The table is indexed by the printer's ID; rows 0 and 5 are hidden, so those IDs make no entry.
const TDiagraphStatusRow g_aDiagraphStatusTable[DIAGRAPH_STATUS_TABLE_SIZE] = {
    {DHOPCUA_NONE, true},
    {DHOPCUA_INK_NEAR_EXPIRATION, false},
    {NoInkCartridge, false},
    {InkLow, false},
    {DHOPCUA_WASTE_FULL, false},
    {DHOPCUA_INK_OUT, true},  // the cartridge levels tell it
    {TemperatureError, false},
    {CartridgeExpired, false},
    {DHOPCUA_INVALID_CARTRIDGE_ID, false},
    {WrongInkType, false},
    {DHOPCUA_INALID_CARTRIDGE_MANUFACTURER, false},
    {OutOfInk, false},
    {DHOPCUA_SECONDARY_COMMS_FAILURE, false},
    {DHOPCUA_FIRMWARE_MISMATCH, false},
    {DHOPCUA_CONFIGURATION_MISMATCH, false},
    {DHOPCUA_CONFIGURATION_ERROR, false},
};

// The comparisons are exact and case-sensitive; for example, "printing" falls through to
// OPERATION_NOT_ACCESSIBLE.
EOperationState DiagraphOperationState(const std::wstring& strState) {
  if (strState == L"Printing") return OPERATION_PRINTING;
  if (strState == L"Paused") return OPERATION_PAUSED;
  if (strState == L"Idle" || strState == L"Ready") return OPERATION_ONLINE;
  if (strState == L"Starting" || strState == L"Stopping" || strState == L"Diagnostics") return OPERATION_BUSY;
  if (strState == L"Offline" || strState == L"Warning" || strState == L"Error" || strState == L"None")
    return OPERATION_OFFLINE;
  return OPERATION_NOT_ACCESSIBLE;
}

void CDiagraphOPCUACommandSenderStatus::Parse(const pugi::xml_document& document, TStatusResult& result,
                                              TDiagraphOPCUAStatusResult&) {
  const pugi::xml_node data = document.select_node(L".//StatusData").node();
  // Without a StatusData element the result keeps its operation state and gets no values or
  // entries.
  if (!data) return;
  if (const pugi::xml_attribute state = data.attribute(L"State"))
    result.m_eOperationState = DiagraphOperationState(state.value());
  if (const pugi::xml_attribute label = data.attribute(L"Label"))
    result.AddValue(CurrentJob, TParameterValue(label.value()));
  if (const pugi::xml_attribute count = data.attribute(L"ProductCount"))
    result.AddValue(TotalProductCount, TParameterValue(static_cast<int64_t>(count.as_int()), UNIT_NONE));

  // The search for StatusList covers every descendant of StatusData, not only its direct children.
  const pugi::xml_node list = data.select_node(L".//StatusList").node();
  for (const pugi::xml_node& item : list.children()) {
    if (item.type() != pugi::node_element) continue;
    const pugi::xml_attribute id = item.attribute(L"ID");
    if (!id) continue;
    const int nCode = id.as_int();
    const pugi::xml_attribute text = item.attribute(L"Text");
    // An in-range ID keeps its number as the native code, even if Text is missing (its value is
    // then empty). For example, ID 3 adds an InkLow entry with native code 3.
    if (nCode >= 0 && static_cast<DWORD>(nCode) < DIAGRAPH_STATUS_TABLE_SIZE) {
      const TDiagraphStatusRow& row = g_aDiagraphStatusTable[nCode];
      if (!row.bHidden) result.AddStatusEntry(row.eID, GetDefaultStatusType(row.eID), text.value(), nCode);
      continue;
    }
    // Out-of-range IDs need a Text and an element named Error or Warning. For example, <Error
    // ID='40' Text='…'/> gives UnknownError with native code 40. A negative ID is cast to a large
    // DWORD, so ConvertResult also counts it as unknown.
    if (!text) continue;
    const std::wstring strName = item.name();
    EStatusID eID;
    if (strName == L"Error")
      eID = UnknownError;
    else if (strName == L"Warning")
      eID = UnknownWarning;
    else
      continue;
    result.AddStatusEntry(eID, GetDefaultStatusType(eID), text.value(), static_cast<DWORD>(nCode));
  }
}
