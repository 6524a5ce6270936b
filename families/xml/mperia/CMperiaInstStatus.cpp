/*
 * Turns the installation status reply into status entries. The names of the element children of
 * the status element are gathered into a set. Then the error table and the warning table are
 * walked in that order, and every row whose name is in the set adds one entry with the row's code
 * and its status's default type. The tables set the order of the entries, not the reply, so a name
 * the reply repeats still gives one entry.
 */
#include "CMperiaInstStatus.h"

#include <set>

// Several names share one status: crtUnauthorized, crtUnsupported and wrongState all report
// WrongInkType, but each adds its own entry with its own code (11, 12 or 29).
const std::vector<TMperiaStatusName> g_aMperiaErrors = {
    {L"inkEmpty", 2, OutOfInk},
    {L"missing", 3, MPERIA_DeviceMissing},
    {L"updating", 4, MPERIA_DeviceUpdating},
    {L"broken", 5, CommunicationError},
    {L"brokenMsg", 6, MPERIA_MessageBroken},
    {L"stolen", 7, MPERIA_DeviceAlreadyUsed},
    {L"tempLow", 8, PrintheadTooCold},
    {L"crtMixed", 9, MPERIA_MixedCartridges},
    {L"crtUnknown", 10, MPERIA_UnknownCartridge},
    {L"crtUnauthorized", 11, WrongInkType},
    {L"crtUnsupported", 12, WrongInkType},
    {L"bulkUnauthorized", 13, MPERIA_BulkInkNotPermitted},
    {L"crtMissing", 14, NoInkCartridge},
    {L"crtPowerProhibited", 15, MPERIA_CartridgeDisabled},
    {L"crtBroken", 16, MPERIA_CartridgeBroken},
    {L"crtOvercurrent", 18, MPERIA_CartridgeCurrentTooHigh},
    {L"crtOther", 20, MPERIA_UnknownCartridge},
    {L"inkLicenseExpired", 23, MPERIA_InkLicenseExpired},
    {L"inkLicenseError", 24, MPERIA_InkLicenseExceeded},
    {L"ptmLicenseError", 25, MPERIA_DeviceLicenseExceeded},
    {L"crtLicenseError", 26, MPERIA_CartridgesLicenseExceeded},
    {L"techLicenseError", 27, MPERIA_TechnologiesLicenseExceeded},
    {L"wrongState", 29, WrongInkType},
};

const std::vector<TMperiaStatusName> g_aMperiaWarnings = {
    {L"inkLow", 1, InkLow},
    {L"crtOvertemp", 17, MPERIA_CartridgeOverheating},
    {L"crtAlmostWornOut", 19, MPERIA_CartridgeWornOut},
    {L"inkLicenseWarning", 21, MPERIA_InkLicenseAlmostConsumed},
    {L"inkLicenseExpireWarning", 22, MPERIA_InkLicenseAlmostExpired},
    {L"dodCleaner", 28, Cleaning},
};

DWORD CMperiaInstStatus::ParseDocument(const pugi::xml_document& document, TStatusResult& result,
                                       TMperiaStatusResult&) {
  const pugi::xml_node status = FindInstallation(document, L"getInstStatus").child(L"status");
  if (!status) return ReportMissing(result, document, "<getInstStatus>");
  // The set compares names by value, so a row's pszName is found whatever string the reply holds
  // it in.
  std::set<std::wstring> setNames;
  for (const pugi::xml_node& child : status.children())
    if (child.type() == pugi::node_element) setNames.insert(child.name());
  for (const auto* pTable : {&g_aMperiaErrors, &g_aMperiaWarnings})
    for (const TMperiaStatusName& row : *pTable)
      if (setNames.count(row.pszName))
        result.AddStatusEntry(row.eID, GetDefaultStatusType(row.eID), row.pszName, row.dwCode);
  return SENDER_DONE;
}
