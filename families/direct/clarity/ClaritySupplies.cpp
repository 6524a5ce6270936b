/*
 * Turns the XML replies a Clarity printer sends for its supplies and its firmware version into
 * consumable parameters, level words in the status block and a firmware-version value.
 * ParseClaritySupplies walks the supply names asked for and reads each supply element in one of
 * two layouts: name/value lists for BIDIR_TYPE_VJSIM and typed elements for the other types. The
 * first element that yields a level goes to StoreSupply, which writes the level word into the
 * status block and adds every date, usage, part number, volume and remaining time that is present.
 * The date and time texts are normalised to year-month-day and to minutes by the three converters.
 */
#include "ClaritySupplies.h"

#include <cwchar>
#include <pugixml.hpp>
#include <utility>

#include "BiDirType.h"
#include "StatusBlockWriter.h"
#include "StatusResult.h"

namespace {

constexpr int LEVEL_OFFSET = 10000;      // a level word is 10000 + percent
constexpr size_t STAMP_LENGTH = 15;      // the shortest "hh:mm:ss D/M/YY" the printers send
constexpr size_t STAMP_TIME_LENGTH = 9;  // "hh:mm:ss "
constexpr size_t SHORTEST_DAY_MONTH_YEAR = 5;

// The text of an element: its first text or CDATA child.
std::wstring Text(const pugi::xml_node& node) { return node.text().get(); }

// The C library's reading of a number: leading blanks and a sign, up to the first other character.
long Integer(const std::wstring& strText) { return std::wcstol(strText.c_str(), nullptr, 10); }
// Reads a fraction or an exponent as well; a text without a number reads as 0, so an unreadable
// usage is stored as 0.
double Decimal(const std::wstring& strText) { return std::wcstod(strText.c_str(), nullptr); }

// Every field holds the text as read. An empty field means "not given" and StoreSupply adds
// nothing for it. An empty strLevel marks an element that does not describe the supply asked for.
struct TSupply {
  std::wstring strLevel, strChangeDate, strExpiryDate, strUsage, strTotalUsage, strPartNumber, strVolume, strTime;
};

// The name/value pairs of a continuous ink-jet simulator's supply element, up to the name asked for.
TSupply ReadNamedSupply(const pugi::xml_node& element, const std::wstring& strName) {
  TSupply supply;
  std::vector<std::pair<std::wstring, std::wstring>> vecPairs;
  bool bFound = false;
  // The names before the one asked for become the pair names, in order, and the name asked for
  // ends the list without being a pair. For example, the Names "Part Number", "Expiry Date", "Ink"
  // with "Ink" asked for give two pairs, which the first two Value children fill.
  for (const pugi::xml_node& name : element.children(L"Name")) {
    if (Text(name) == strName) {
      bFound = true;
      break;
    }
    vecPairs.emplace_back(Text(name), L"");
  }
  // Without the name the level stays empty, so ParseClaritySupplies moves on to the next element.
  if (!bFound) return supply;
  supply.strLevel = Text(element.child(L"Level"));
  size_t nValue = 0;
  for (const pugi::xml_node& value : element.children(L"Value")) {
    // Values beyond the number of pairs are ignored; with fewer values, the later pairs keep an
    // empty value.
    if (nValue >= vecPairs.size()) break;
    const std::wstring strValue = Text(value);
    // A "-" becomes empty, so StoreSupply reports nothing for that field.
    vecPairs[nValue++].second = strValue == L"-" ? L"" : strValue;
  }
  // No row sets strUsage or strTotalUsage, so this layout never reports consumption.
  const struct {
    const wchar_t* pszName;
    std::wstring TSupply::*pField;
    bool bDayMonthYear;
  } fields[] = {{L"First Fit Date", &TSupply::strChangeDate, true},
                {L"Expiry Date", &TSupply::strExpiryDate, true},
                {L"Part Number", &TSupply::strPartNumber, false},
                {L"Volume remaining (ml)", &TSupply::strVolume, false},
                {L"Time remaining (est)", &TSupply::strTime, false}};
  for (const auto& field : fields) {
    for (const auto& [strPairName, strPairValue] : vecPairs) {
      if (strPairName != field.pszName) continue;
      supply.*field.pField = field.bDayMonthYear ? ConvertDayMonthYear(strPairValue) : strPairValue;
      break;  // the first pair of each name
    }
  }
  return supply;
}

// The "type" attribute must match the name exactly. Both dates arrive as "hh:mm:ss date" stamps.
// This layout never fills the part number, the volume or the remaining time.
TSupply ReadTypedSupply(const pugi::xml_node& element, const std::wstring& strName) {
  TSupply supply;
  if (strName != element.attribute(L"type").value()) return supply;
  supply.strChangeDate = ConvertStampedDate(Text(element.child(L"lastchanged")));
  supply.strUsage = Text(element.child(L"usage"));
  supply.strTotalUsage = Text(element.child(L"totalusage"));
  supply.strLevel = Text(element.child(L"level"));
  supply.strExpiryDate = ConvertStampedDate(Text(element.child(L"expires")));
  return supply;
}

void StoreSupply(const TSupply& supply, EConsumableID eConsumable, bool bInk, size_t nSlot, TPrinterStatus& status,
                 TStatusResult& result) {
  auto Add = [&](EParameterID eParameter, const TParameterValue& value) {
    result.AddConsumableValue(eConsumable, eParameter, value);
  };
  // Ink families keep decimals, in the ink unit given (picolitres per print or picolitres). The
  // other families read a whole number in metres and ignore the unit passed.
  auto Usage = [&](const std::wstring& strText, EParameterUnit eInkUnit) {
    return bInk ? TParameterValue(Decimal(strText), eInkUnit)
                : TParameterValue(static_cast<int64_t>(Integer(strText)), UNIT_M);
  };
  if (!supply.strChangeDate.empty()) Add(ChangeDate, TParameterValue(TDateText{supply.strChangeDate}));
  if (!supply.strExpiryDate.empty()) Add(ExpiryDate, TParameterValue(TDateText{supply.strExpiryDate}));
  // A usage of exactly "0" is left out; "0.0" is not caught by this test.
  if (!supply.strUsage.empty() && supply.strUsage != L"0")
    Add(ConsumptionRate, Usage(supply.strUsage, UNIT_PICOLITRES_PER_PRINT));
  if (!supply.strTotalUsage.empty() && supply.strTotalUsage != L"0")
    Add(ConsumptionValue, Usage(supply.strTotalUsage, UNIT_PICOLITRES));
  if (!supply.strPartNumber.empty()) Add(Id, TParameterValue(supply.strPartNumber));
  if (!supply.strVolume.empty())
    Add(RemainingVolume, TParameterValue(static_cast<int64_t>(Integer(supply.strVolume)), UNIT_ML));
  if (!supply.strTime.empty())
    Add(RemainingTime, TParameterValue(static_cast<int64_t>(ParseRemainingMinutes(supply.strTime)), UNIT_MINUTES));
  // For example, a level text of "75" gives the word 10075. A text without a number reads as 0 and
  // gives 10000.
  const WORD wLevel = static_cast<WORD>(Integer(supply.strLevel) + LEVEL_OFFSET);
  CStatusBlockWriter::WriteWideSlot(status, nSlot, wLevel);
  // The percent is read back from the stored word, so the report matches the block: 10075 gives
  // 75.
  Add(Level, TParameterValue(static_cast<int64_t>(static_cast<SHORT>(wLevel)) - LEVEL_OFFSET, UNIT_PERCENT));
}

}  // namespace

// The match is exact and case-sensitive, so the prefixed names of the CIJ type and the plain names
// of the simulator map to the same consumable.
EConsumableID ConsumableFromSupplyName(const std::wstring& strName) {
  static const std::pair<const wchar_t*, EConsumableID> NAMES[] = {{L"Makeup", Solvent},
                                                                   {L"1-Makeup", Solvent},
                                                                   {L"Ink", Ink},
                                                                   {L"2-Ink", Ink},
                                                                   {L"Ink-Cartridge1", Cartridge1},
                                                                   {L"Ink-Cartridge2", Cartridge2},
                                                                   {L"Ink-Cartridge3", Cartridge3},
                                                                   {L"Ink-Cartridge4", Cartridge4},
                                                                   {L"Ribbon", Ribbon},
                                                                   {L"Labels", Media}};
  for (const auto& [pszName, eConsumable] : NAMES)
    if (strName == pszName) return eConsumable;
  return static_cast<EConsumableID>(0);
}

bool IsClarityInkFamily(DWORD dwBiDirType) {
  return dwBiDirType == BIDIR_TYPE_VJCLR || dwBiDirType == BIDIR_TYPE_VJCIJ || dwBiDirType == BIDIR_TYPE_VJCLRC ||
         dwBiDirType == BIDIR_TYPE_VJSIM;
}

void ParseClarityVersion(const std::string& strXml, TStatusResult& result) {
  pugi::xml_document document;
  document.load_buffer(strXml.data(), strXml.size());
  const pugi::xml_node version = document.child(L"Version");
  if (!version) return;
  std::wstring strVersion;
  // The loop does not stop, so the last "Clarity" component that has a "Version" child gives the
  // version.
  for (const pugi::xml_node& component : version.children()) {
    if (std::wstring(component.attribute(L"Name").value()) != L"Clarity") continue;
    const pugi::xml_node found = component.find_child_by_attribute(L"Name", L"Version");
    if (found) strVersion = Text(found);
  }
  // Falls back to the text of the BuildString in Version's first child. If that is missing too,
  // nothing is added.
  if (strVersion.empty()) strVersion = version.first_child().child(L"BuildString").first_child().value();
  if (!strVersion.empty()) result.AddValue(FirmwareVersion, TParameterValue(strVersion));
}

void ParseClaritySupplies(size_t nFirstSlot, const std::string& strXml, TPrinterStatus& status,
                          const std::vector<std::wstring>& vecNames, TStatusResult& result, DWORD dwBiDirType) {
  pugi::xml_document document;
  document.load_buffer(strXml.data(), strXml.size());
  const pugi::xml_node supplies = document.child(L"Supplies");
  if (!supplies) return;
  // Only the ink families report usage in picolitres with decimals.
  const bool bInk = IsClarityInkFamily(dwBiDirType);
  size_t nSlot = nFirstSlot;
  for (const std::wstring& strName : vecNames) {
    // A name without a consumable, such as "Laser", gives 0 here, but its level is still written
    // to its slot.
    const EConsumableID eConsumable = ConsumableFromSupplyName(strName);
    for (const pugi::xml_node& element : supplies.children()) {
      const TSupply supply =
          dwBiDirType == BIDIR_TYPE_VJSIM ? ReadNamedSupply(element, strName) : ReadTypedSupply(element, strName);
      // A non-matching element has an empty level; the first matching element ends the search for
      // this name.
      if (supply.strLevel.empty()) continue;
      StoreSupply(supply, eConsumable, bInk, nSlot, status, result);
      break;
    }
    // Each name uses up a slot even when no element matched it. The count stops at 0 rather than
    // wrapping: with nFirstSlot 1 and three names, only two names are read.
    if (nSlot == 0) break;
    --nSlot;
  }
}

// Years of two digits get "20" in front, and one-character day and month parts get a leading 0.
// For example, "15/10/2024" gives nFirst 2 and nLast 5, the year "2024", the month "10" and the
// day "15", hence "2024-10-15".
std::wstring ConvertDayMonthYear(const std::wstring& strText) {
  if (strText == L"-" || strText.size() < SHORTEST_DAY_MONTH_YEAR) return L"";
  const size_t nFirst = strText.find(L'/'), nLast = strText.rfind(L'/');
  // One '/' is not enough; with more than two, everything between the first and the last '/' is
  // taken as the month.
  if (nFirst == std::wstring::npos || nFirst == nLast) return L"";
  std::wstring strYear = strText.substr(nLast + 1);
  if (strYear.size() == 2) strYear = L"20" + strYear;
  auto TwoDigits = [](std::wstring strPart) { return strPart.size() == 2 ? strPart : L"0" + strPart; };
  return strYear + L"-" + TwoDigits(strText.substr(nFirst + 1, nLast - nFirst - 1)) + L"-" +
         TwoDigits(strText.substr(0, nFirst));
}

// Skips the "hh:mm:ss " part and reads the day at 0–1, the month at 3–4 and the year from 6
// onward. For example, "08:30:00 05/03/2025" gives "2025-03-05".
std::wstring ConvertStampedDate(const std::wstring& strText) {
  if (strText.size() < STAMP_LENGTH) return L"";
  const std::wstring strDate = strText.substr(STAMP_TIME_LENGTH);
  return strDate.substr(6) + L"-" + strDate.substr(3, 2) + L"-" + strDate.substr(0, 2);
}

// The hours are the number before 'h', and the minutes are the number after the first blank, where
// wcstol stops at the 'm'. For example, "12h 5m" gives 12 * 60 + 5 = 725.
int ParseRemainingMinutes(const std::wstring& strText) {
  if (strText.empty() || strText == L"-") return 0;
  const long nHours = Integer(strText.substr(0, strText.find(L'h')));
  const size_t nBlank = strText.find(L' ');
  const long nMinutes = nBlank == std::wstring::npos ? 0 : Integer(strText.substr(nBlank));
  return static_cast<int>(nHours * 60 + nMinutes);
}
