#pragma once
// What the measured values of a status query name: the consumable a value belongs to, the quantity
// it measures and its unit, each with its texts. The identifiers and units are written into the JSON
// report as they are; the short texts and descriptions are translated. The texts are constants:
// callers neither free nor change them.

#include <windows.h>

#include <set>

class TStatusResult;

enum EConsumableID : DWORD {
  Ink = 1,
  Solvent = 2,
  Ribbon = 3,
  Media = 4,
  Cartridge1 = 5,
  Cartridge2 = 6,
  Cartridge3 = 7,
  Cartridge4 = 8,
  Cartridge5 = 9,
  Cartridge6 = 10,
  Cartridge7 = 11,
  Cartridge8 = 12,
  CyanInk = 13,
  MagentaInk = 14,
  YellowInk = 15,
  BlackInk = 16,
  CleaningCartridge = 17,
  InkExpiryDate = 18,
};

// One numbering serves consumable and device parameters.
enum EParameterID : DWORD {
  Level = 1,
  ExpiryDate = 2,
  ChangeDate = 3,
  Id = 4,
  SerialNumber = 5,
  ConsumptionRate = 6,
  BatchProductCount = 7,
  TotalProductCount = 8,
  BatchPrintCount = 9,
  TotalPrintCount = 10,
  TotalPrintLength = 11,
  PrintEfficiency = 12,
  LongtermPrintEfficiency = 13,
  PrintThroughput = 14,
  LongtermPrintThroughput = 15,
  JobSelectionDate = 16,
  FirmwareVersion = 17,
  CurrentJob = 18,
  LaserEmissionSource = 19,
  ConsumptionValue = 20,
  RemainingVolume = 21,
  RemainingTime = 22,
  BatteryVoltage = 23,
  BatteryLevel = 24,
  BatteryHealthLevel = 25,
  HeadCleanDistance = 26,
  HeadReplaceDistance = 27,
  TotalCount = 28,
  PartNumber = 29,
  TotalJetRunTime = 30,
};

enum EParameterUnit : DWORD {
  UNIT_NONE = 0,
  UNIT_PERCENT = 1,
  UNIT_PICOLITRES = 2,
  UNIT_PPM = 3,
  UNIT_PICOLITRES_PER_PRINT = 4,
  UNIT_M = 5,
  UNIT_ML = 6,
  UNIT_MINUTES = 7,
  UNIT_VOLTS = 8,
  UNIT_INCHES = 9,
  UNIT_HOURS = 10,
};

// The identifier ("CyanInk"); "-UNKNOWN EConsumableID-" outside 1 to 18.
LPCWSTR EConsumableIDToString(DWORD dwID);
// The short text ("Cyan ink"); outside 1 to 18 what EConsumableIDToString answers.
LPCWSTR EConsumableIDToShortString(DWORD dwID);
// The description; the four colour inks and the cleaning cartridge have none and give their short
// text. Outside 1 to 18 what EConsumableIDToShortString answers.
LPCWSTR EConsumableIDToLongString(DWORD dwID);

// The identifier ("Level"); "-UNKNOWN EParameterID-" outside 1 to 30.
LPCWSTR EParameterIDToString(DWORD dwID);
// The short text; outside 1 to 30 what EParameterIDToString answers.
LPCWSTR EParameterIDToShortString(DWORD dwID);
// The description; outside 1 to 30 what EParameterIDToShortString answers.
LPCWSTR EParameterIDToLongString(DWORD dwID);

// The unit's text, empty for UNIT_NONE; "-UNKNOWN EParameterUnit-" outside 0 to 10.
LPCWSTR EParameterUnitToString(DWORD dwUnit);

// Every consumable the result's consumable parameters name, each once, in ascending order.
std::set<DWORD> CollectConsumableIDs(const TStatusResult& result);
