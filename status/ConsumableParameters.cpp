/*
 * Maps consumable, parameter and unit numbers to their texts through tables indexed from each
 * enumeration's first value, and collects the consumables that a status result names. Every lookup
 * goes through EnumText. Each wider text falls back to the narrower one: description, then short
 * text, then identifier, then the unknown text. Because none of the identifier, short-text or unit
 * tables holds a null, every function here returns a non-null text.
 */
#include "ConsumableParameters.h"

#include "EnumText.h"
#include "StatusResult.h"

namespace {

constexpr LPCWSTR UNKNOWN_CONSUMABLE = L"-UNKNOWN EConsumableID-";
constexpr LPCWSTR UNKNOWN_PARAMETER = L"-UNKNOWN EParameterID-";

// Index i is consumable i + 1 (Ink = 1), so the three consumable tables must follow the
// enumeration's order with 18 entries each. A dropped entry shifts every later text; a missing
// last entry turns InkExpiryDate into an unknown value.
const LPCWSTR g_aConsumableIdentifiers[] = {
    L"Ink",        L"Solvent",    L"Ribbon",     L"Media",      L"Cartridge1", L"Cartridge2",
    L"Cartridge3", L"Cartridge4", L"Cartridge5", L"Cartridge6", L"Cartridge7", L"Cartridge8",
    L"CyanInk",    L"MagentaInk", L"YellowInk",  L"BlackInk",   L"CleaningCartridge", L"InkExpiryDate",
};

const LPCWSTR g_aConsumableShortTexts[] = {
    L"Ink",         L"Solvent",     L"Ribbon",      L"Media",       L"Cartridge 1", L"Cartridge 2",
    L"Cartridge 3", L"Cartridge 4", L"Cartridge 5", L"Cartridge 6", L"Cartridge 7", L"Cartridge 8",
    L"Cyan ink",    L"Magenta ink", L"Yellow ink",  L"Black ink",   L"Cleaning cartridge", L"Ink expiry date",
};

// Null: the consumable has no description of its own and shows its short text.
const LPCWSTR g_aConsumableDescriptions[] = {
    L"Current printer ink.",
    L"Current printer solvent.",
    L"Current printer ribbon.",
    L"Current printer media.",
    L"Current printer cartridge in slot 1.",
    L"Current printer cartridge in slot 2.",
    L"Current printer cartridge in slot 3.",
    L"Current printer cartridge in slot 4.",
    L"Current printer cartridge in slot 5.",
    L"Current printer cartridge in slot 6.",
    L"Current printer cartridge in slot 7.",
    L"Current printer cartridge in slot 8.",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    L"Cartridge ink expiry date used in the printer.",
};

// Index i is parameter i + 1 (Level = 1); the three parameter tables hold 30 entries each in the
// enumeration's order.
const LPCWSTR g_aParameterIdentifiers[] = {
    L"Level",
    L"ExpiryDate",
    L"ChangeDate",
    L"Id",
    L"SerialNumber",
    L"ConsumptionRate",
    L"BatchProductCount",
    L"TotalProductCount",
    L"BatchPrintCount",
    L"TotalPrintCount",
    L"TotalPrintLength",
    L"PrintEfficiency",
    L"LongtermPrintEfficiency",
    L"PrintThroughput",
    L"LongtermPrintThroughput",
    L"JobSelectionDate",
    L"FirmwareVersion",
    L"CurrentJob",
    L"LaserEmissionSource",
    L"ConsumptionValue",
    L"RemainingVolume",
    L"RemainingTime",
    L"BatteryVoltage",
    L"BatteryLevel",
    L"BatteryHealthLevel",
    L"HeadCleanDistance",
    L"HeadReplaceDistance",
    L"TotalCount",
    L"PartNumber",
    L"TotalJetRunTime",
};

const LPCWSTR g_aParameterShortTexts[] = {
    L"Level",
    L"Consumable expiry date",
    L"Consumable change date",
    L"Consumable Id",
    L"Consumable serial number",
    L"Consumption rate",
    L"Batch product count",
    L"Total device product count",
    L"Batch print count",
    L"Total print count",
    L"Total print length",
    L"Print efficiency",
    L"Longterm print efficiency",
    L"Print throughput",
    L"Longterm print throughput",
    L"Job selection date",
    L"Firmware version",
    L"Current job",
    L"Laser emission source",
    L"Consumption value",
    L"Remaining volume",
    L"Remaining time",
    L"Battery voltage",
    L"Battery power level",
    L"Battery health level",
    L"Total print length since head clean",
    L"Total print length since head replace",
    L"Total Count",
    L"Part number",
    L"Total jet run time",
};

// This table holds no nulls, so only an out-of-range value takes EParameterIDToLongString's
// fallback.
const LPCWSTR g_aParameterDescriptions[] = {
    L"Consumable current level.",
    L"Consumable expiry date used in the printer.",
    L"Consumable date of change in the printer.",
    L"Consumable id used in the printer.",
    L"Consumable serial number used in the printer.",
    L"Consumable usage rate per print.",
    L"Number of products printed with the current job.",
    L"Number of products printed on printer in its lifetime.",
    L"Number of prints done with the current job.",
    L"Number of prints done by this printer in its lifetime.",
    L"Total media print length done in printer lifetime.",
    L"The current efficiency of the printer.",
    L"The longterm efficiency of the printer.",
    L"The current throughput of the printer.",
    L"The longterm throughput of the printer.",
    L"The date and time the job got selected on the printer.",
    L"The firmware version of the printer.",
    L"Currently selected job on the printer.",
    L"Laser emission source for the laser process.",
    L"Consumable consumption used by the printer by now.",
    L"Remaining consumable volume in the printer.",
    L"Estimated remaining consumable time in the printer.",
    L"Current battery voltage reading.",
    L"Current battery level in percentage.",
    L"Current battery health level in percentage. This value degrades during life time.",
    L"Total print length since the last time the head was cleaned.",
    L"Total print length since the last time the head was replaced.",
    L"Total count of the specific consumable.",
    L"Cartridge identifier of a part design used in the printer.",
    L"Total jet run time in printer's lifetime.",
};

}  // namespace

LPCWSTR EConsumableIDToString(DWORD dwID) {
  // For example, 13 gives index 12 and "CyanInk"; 0 wraps around to 0xFFFFFFFF and gives the
  // unknown text.
  return EnumText(g_aConsumableIdentifiers, dwID, Ink, UNKNOWN_CONSUMABLE);
}

LPCWSTR EConsumableIDToShortString(DWORD dwID) {
  // The fallback is computed on every call, even for values inside the table.
  return EnumText(g_aConsumableShortTexts, dwID, Ink, EConsumableIDToString(dwID));
}

LPCWSTR EConsumableIDToLongString(DWORD dwID) {
  // With a null unknown text, both an out-of-range value and a null entry take the fallback. For
  // example, 14 finds null and gives "Magenta ink"; 99 goes through the short text to the
  // identifier's "-UNKNOWN EConsumableID-".
  LPCWSTR pDescription = EnumText(g_aConsumableDescriptions, dwID, Ink, nullptr);
  return pDescription ? pDescription : EConsumableIDToShortString(dwID);
}

LPCWSTR EParameterIDToString(DWORD dwID) {
  return EnumText(g_aParameterIdentifiers, dwID, Level, UNKNOWN_PARAMETER);
}

LPCWSTR EParameterIDToShortString(DWORD dwID) {
  return EnumText(g_aParameterShortTexts, dwID, Level, EParameterIDToString(dwID));
}

LPCWSTR EParameterIDToLongString(DWORD dwID) {
  // Falls back through two levels: 40 gives the short text's fallback, which is the identifier
  // function's "-UNKNOWN EParameterID-".
  return EnumText(g_aParameterDescriptions, dwID, Level, EParameterIDToShortString(dwID));
}

LPCWSTR EParameterUnitToString(DWORD dwUnit) {
  // This table starts at UNIT_NONE = 0, so the index equals the unit. It has 11 entries; for
  // example, 5 gives "m" and 11 gives the unknown text.
  static const LPCWSTR aTexts[] = {L"",   L"percent", L"picolitres", L"ppm",    L"picolitres per print", L"m",
                                   L"ml", L"minutes", L"volts",      L"inches", L"hours"};
  return EnumText(aTexts, dwUnit, UNIT_NONE, L"-UNKNOWN EParameterUnit-");
}

// The ordered set removes duplicates and yields the consumables in ascending order.
std::set<DWORD> CollectConsumableIDs(const TStatusResult& result) {
  std::set<DWORD> setIDs;
  const TConsumableParameter* pPrevious = nullptr;
  for (const TConsumableParameter& parameter : result.m_vecConsumableParameters) {
    // Families add a consumable's parameters one after another: most repeat the one before.
    if (!pPrevious || parameter.m_eConsumable != pPrevious->m_eConsumable) setIDs.insert(parameter.m_eConsumable);
    // The pointer stays valid because the vector is not changed during the loop. Skipping an
    // insert equal to the previous one only saves work, since the set would ignore the duplicate
    // anyway.
    pPrevious = &parameter;
  }
  return setIDs;
}
