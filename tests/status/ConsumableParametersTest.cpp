// Consumables, parameters and units: their texts with the fall-backs for unknown numbers, and the
// set of consumables a result names.

#include "ConsumableParameters.h"
#include "StatusResult.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a text function with a number and the exact text it should return. Any number
// the function does not know gives "-UNKNOWN " plus the enumeration's name, for every variant. A
// known consumable's long text is its readable name when it has no description of its own.
TEST(ConsumableParameters, TextsFallBackToTheUnknownText) {
  struct TCase {
    // The functions take a DWORD, so one table can hold the plain, short and long variants of all
    // three enumerations.
    LPCWSTR (*pToString)(DWORD);
    DWORD dwValue;
    const wchar_t* pText;
  };
  const TCase aCases[] = {
      {EConsumableIDToString, CyanInk, L"CyanInk"},
      {EConsumableIDToShortString, Cartridge8, L"Cartridge 8"},
      {EConsumableIDToLongString, Ink, L"Current printer ink."},
      {EConsumableIDToLongString, CyanInk, L"Cyan ink"},  // no description of its own
      {EConsumableIDToLongString, CleaningCartridge, L"Cleaning cartridge"},
      {EConsumableIDToLongString, InkExpiryDate, L"Cartridge ink expiry date used in the printer."},
      {EConsumableIDToLongString, 19, L"-UNKNOWN EConsumableID-"},
      {EConsumableIDToShortString, 0, L"-UNKNOWN EConsumableID-"},
      {EConsumableIDToString, 0xFFFFFFFF, L"-UNKNOWN EConsumableID-"},
      {EParameterIDToString, Level, L"Level"},
      {EParameterIDToShortString, Level, L"Level"},
      {EParameterIDToLongString, Level, L"Consumable current level."},
      {EParameterIDToString, TotalJetRunTime, L"TotalJetRunTime"},
      {EParameterIDToShortString, BatteryLevel, L"Battery power level"},
      {EParameterIDToLongString, TotalJetRunTime, L"Total jet run time in printer's lifetime."},
      {EParameterIDToLongString, 31, L"-UNKNOWN EParameterID-"},
      {EParameterIDToShortString, 0, L"-UNKNOWN EParameterID-"},
      {EParameterUnitToString, UNIT_NONE, L""},
      {EParameterUnitToString, UNIT_PICOLITRES_PER_PRINT, L"picolitres per print"},
      {EParameterUnitToString, UNIT_HOURS, L"hours"},
      {EParameterUnitToString, 11, L"-UNKNOWN EParameterUnit-"},
  };
  // A function pointer cannot be printed usefully, so the number is streamed to identify a failing
  // case.
  for (const TCase& c : aCases) EXPECT_STREQ(c.pText, c.pToString(c.dwValue)) << c.dwValue;
}

TEST(ConsumableParameters, CollectConsumableIDsListsEachConsumableOnceInAscendingOrder) {
  TStatusResult result;
  // A result with no consumable values gives an empty set.
  EXPECT_TRUE(CollectConsumableIDs(result).empty());

  // Cartridge1 and Ink are each added twice, giving four stored rows but only two distinct IDs.
  for (EConsumableID eConsumable : {Cartridge1, Ink, Cartridge1, Ink})
    result.AddConsumableValue(eConsumable, Level, TParameterValue(int64_t{50}, UNIT_PERCENT));
  // A device value that belongs to no consumable must not add anything to the set.
  result.AddValue(FirmwareVersion, TParameterValue(L"1.0"));
  // std::set keeps its members sorted, so comparing with a set checks both the distinct IDs and
  // their ascending order.
  EXPECT_EQ((std::set<DWORD>{Ink, Cartridge1}), CollectConsumableIDs(result));
  // Repeats are collapsed only in the collected set; the result itself still holds all four rows.
  EXPECT_EQ(4u, result.m_vecConsumableParameters.size());
}

}  // namespace
