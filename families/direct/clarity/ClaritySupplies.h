#pragma once
// The XML replies of the Clarity poll that carry supplies and the firmware version: consumable
// parameters, the supply levels in the status block and the version of the status result.

#include <windows.h>

#include <string>
#include <vector>

#include "ConsumableParameters.h"

class TStatusResult;
struct TPrinterStatus;

// The consumable a supply name stands for; 0 (none) for a name such as "Laser".
EConsumableID ConsumableFromSupplyName(const std::wstring& strName);
// The ink families count their usage in picolitres with decimals, the others in whole metres.
bool IsClarityInkFamily(DWORD dwBiDirType);

void ParseClarityVersion(const std::string& strXml, TStatusResult& result);
// Per name, the first supply element with a level; its level goes into W[k], k counting down from
// nFirstSlot, as 10000 + percent.
void ParseClaritySupplies(size_t nFirstSlot, const std::string& strXml, TPrinterStatus& status,
                          const std::vector<std::wstring>& vecNames, TStatusResult& result, DWORD dwBiDirType);

// "1/2/23" gives "2023-02-01"; "-", a text of fewer than 5 characters or without two '/' give "".
std::wstring ConvertDayMonthYear(const std::wstring& strText);
// "12:00:00 31/12/2024" gives "2024-12-31"; a text shorter than such a stamp gives "".
std::wstring ConvertStampedDate(const std::wstring& strText);
// "3h 20m" gives 200; "-" and "" give 0; a text without a blank takes 0 minutes ("3h" gives 180).
int ParseRemainingMinutes(const std::wstring& strText);
