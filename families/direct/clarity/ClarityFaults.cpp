/*
 * Builds the table that turns the fault and warning names in a Clarity printer's XML reply into
 * status ids, printer fault numbers, short texts and status types, and applies it to a reply. The
 * table is built during static initialisation from two sources: the id ranges, whose keys come
 * from the status ids' own names, and the written-out general rows. ParseClarityFaults reads the
 * reply's Faults and Warnings lists into parallel key and text vectors and hands them to
 * MapClarityFaults. MapClarityFaults adds one status per entry, writes the known codes into the
 * status block and sets the job text through the handler.
 */
#include "ClarityFaults.h"

#include <cwchar>
#include <pugixml.hpp>

#include "BiDirType.h"
#include "StatusBlockWriter.h"
#include "StatusTexts.h"
#include "TVJ_ClarityPrinterHandlerClass.h"

namespace {

// These are the ends of the id span that CODE_RANGES covers: every id from 191 to 1795 lies in
// exactly one range.
constexpr DWORD FIRST_FAULT_ID = 191;
constexpr DWORD LAST_FAULT_ID = 1795;
// Only its length is used: that many leading characters are cut from each id's name to make the
// key.
constexpr wchar_t FAULT_PREFIX[] = L"VJCLR_";
// These are the status block words that take fault codes; this code never writes W[0].
constexpr size_t FIRST_CODE_SLOT = 1;
constexpr size_t LAST_CODE_SLOT = 17;
constexpr size_t LAST_CODE_SLOT_CARTRIDGES = 15;   // id 73 keeps W[16] to W[19] for its four cartridges
constexpr WORD BARCODE_NOT_INSTALLED_CODE = 1216;  // the job cannot be printed as sent

// A range of status ids and the printer codes they take, in step.
struct TCodeRange {
  DWORD dwFirstId;
  DWORD dwLastId;
  WORD wFirstCode;
};

// Two ranges may give the same code, as ids 476 and 477 both take 5307. The codes need not rise
// with the ids: 926 to 928 take 15030 to 15032 and 930 to 932 take 15034 to 15036, while 929 takes
// 15037.
constexpr TCodeRange CODE_RANGES[] = {
    {191, 199, 1},       {200, 200, 100},     {201, 202, 300},     {203, 203, 303},     {204, 204, 399},
    {205, 209, 1100},    {210, 256, 1200},    {257, 258, 1001},    {259, 264, 1300},    {265, 269, 1003},
    {270, 270, 1105},    {271, 278, 1008},    {279, 284, 1500},    {285, 285, 4040},    {286, 290, 1601},
    {291, 292, 1701},    {293, 294, 4007},    {295, 295, 3013},    {296, 296, 6200},    {297, 307, 3000},
    {308, 309, 3014},    {310, 327, 3017},    {328, 328, 3101},    {329, 336, 3103},    {337, 337, 3114},
    {338, 338, 3118},    {339, 339, 3120},    {340, 355, 3200},    {356, 356, 3218},    {357, 359, 3220},
    {360, 362, 3224},    {363, 379, 3230},    {380, 390, 3300},    {391, 391, 3313},    {392, 394, 3315},
    {395, 416, 3319},    {417, 417, 4000},    {418, 422, 4002},    {423, 424, 4011},    {425, 443, 4014},
    {444, 448, 4034},    {449, 452, 4041},    {453, 456, 5002},    {457, 458, 5008},    {459, 460, 5012},
    {461, 461, 5015},    {462, 465, 5200},    {466, 468, 5205},    {469, 472, 5209},    {473, 475, 5301},
    {476, 476, 5307},    {477, 477, 5307},    {478, 478, 5313},    {479, 487, 5317},    {488, 489, 5330},
    {490, 490, 5331},    {491, 491, 5336},    {492, 499, 5338},    {500, 500, 6001},    {501, 502, 6004},
    {503, 505, 6007},    {506, 508, 6011},    {509, 523, 6015},    {524, 531, 6031},    {532, 536, 6041},
    {537, 538, 6048},    {539, 539, 6055},    {540, 588, 6061},    {589, 595, 6114},    {596, 635, 6122},
    {636, 640, 6201},    {641, 661, 6207},    {662, 668, 6250},    {669, 677, 9000},    {678, 678, 9012},
    {679, 681, 9016},    {682, 684, 9021},    {685, 689, 9100},    {690, 697, 10001},   {698, 706, 10101},
    {707, 707, 10111},   {708, 711, 10113},   {712, 717, 10300},   {718, 718, 10401},   {719, 720, 10404},
    {721, 725, 10407},   {726, 746, 10500},   {747, 752, 10550},   {753, 754, 10601},   {755, 760, 10619},
    {761, 773, 10627},   {774, 863, 10649},   {864, 868, 10740},   {869, 869, 10755},   {870, 870, 10800},
    {871, 874, 10811},   {875, 885, 10899},   {886, 896, 10913},   {897, 897, 10926},   {898, 899, 10929},
    {900, 900, 14200},   {901, 911, 15000},   {912, 916, 15012},   {917, 924, 15019},   {925, 925, 15028},
    {926, 928, 15030},   {929, 929, 15037},   {930, 932, 15034},   {933, 940, 15038},   {941, 945, 15047},
    {946, 947, 15053},   {948, 948, 15052},   {949, 951, 15055},   {952, 952, 15059},   {953, 975, 15063},
    {976, 1000, 15088},  {1001, 1008, 15114}, {1009, 1024, 15123}, {1025, 1032, 15141}, {1033, 1034, 15153},
    {1035, 1043, 15160}, {1044, 1051, 15171}, {1052, 1059, 15181}, {1060, 1068, 15191}, {1069, 1086, 15201},
    {1087, 1124, 15221}, {1125, 1318, 15260}, {1319, 1323, 15462}, {1324, 1382, 15471}, {1383, 1401, 15531},
    {1402, 1405, 15552}, {1406, 1407, 15558}, {1408, 1467, 15561}, {1468, 1647, 15622}, {1648, 1724, 15803},
    {1725, 1732, 15883}, {1733, 1744, 15892}, {1745, 1761, 15920}, {1762, 1762, 15992}, {1763, 1767, 19201},
    {1768, 1768, 19210}, {1769, 1777, 19301}, {1778, 1781, 19311}, {1782, 1782, 19413}, {1783, 1791, 19502},
    {1792, 1792, 19512}, {1793, 1793, 26100}, {1794, 1794, 29009}, {1795, 1795, 32767},
};

// The printer names that map onto the general status codes.
const struct {
  // This is the name as NormaliseClarityFaultKey leaves it, so print-head and group rows carry an
  // x where the number stood.
  const wchar_t* pszKey;
  EStatusID eStatus;
  // This is the printer's fault number written into the status block. Two rows may share one, as
  // the pairs of BPP301 expiry rows do.
  WORD wCode;
  // This text is joined into the job text; the printer's own text goes with the status entry
  // instead.
  const wchar_t* pszText;
  // The value 2 is CLARITY_FAULT_LIST_TYPE, so such a row takes its list's type; any other value
  // is used as the EStatusType itself.
  DWORD dwType;
} GENERAL_ROWS[] = {
    {L"ImageUpdateFailure", CommunicationError, 1000, L"Job update failure", 0},
    {L"CommunicationsError", CommunicationError, 4010, L"Communications error", 0},
    {L"PrintheadOverTemperature", PrintheadOverheat, 3011, L"Printhead over temperature", 2},
    {L"LowRibbon", RibbonLow, 3012, L"Ribbon low", 2},
    {L"PrintheadVoltsOutOfRange", PrintheadVoltageFault, 3016, L"Printhead volts error", 2},
    {L"LowRibbonPPPI", RibbonLow, 3112, L"Ribbon low", 2},
    {L"NimitzPrintheadVoltsOutOfRange", PrintheadVoltageFault, 3216, L"Printhead Power Fault", 2},
    {L"NimitzPrintheadResistanceCalibrationError", PrintheadError, 3217, L"Printhead Fault", 2},
    {L"NimitzPrintheadOverTemperature", PrintheadOverheat, 3219, L"Printhead Over Temperature", 2},
    {L"NimitzLowRibbon", RibbonLow, 3223, L"Printer Ribbon Low", 2},
    {L"IndependencePrintheadVoltsOutOfRange", PrintheadVoltageFault, 3311, L"Printhead Power Fault", 2},
    {L"IndependencePrintheadResistanceCalibrationError", PrintheadError, 3312, L"Printhead Fault", 2},
    {L"IndependencePrintheadOverTemperature", PrintheadOverheat, 3314, L"Printhead Over Temperature", 2},
    {L"IndependenceLowRibbon", RibbonLow, 3318, L"Printer Ribbon Low", 2},
    {L"LowInk", InkLow, 4001, L"Ink can empty", 2},
    {L"IncompatibleInkDetected", WrongInkType, 4009, L"Incompatible ink detected", 2},
    {L"PrintheadVoltsFault", PrintheadVoltageFault, 4013, L"Printhead volts error", 2},
    {L"FilterLifetimeExpired", FilterExpired, 4033, L"Filter change required", 2},
    {L"ServiceMaintenanceRequired", ServiceRequired, 4039, L"Service maintenance required", 4},
    {L"IncompatibleInkMix", WrongInkType, 5006, L"Incompatible ink", 2},
    {L"InkOutOfDateWarning", InkExpired, 5007, L"Ink expired", 2},
    {L"InkExpiredFault", InkExpired, 5010, L"Ink expired", 2},
    {L"WIncompatibleInkDetected", WrongInkType, 5011, L"Incompatible ink detected", 2},
    {L"WPPPrintheadOverTemperature", PrintheadOverheat, 5014, L"Printhead over temperature", 2},
    {L"LowInkHPP", InkLow, 5204, L"Ink low", 2},
    {L"PHDxNoPrintHead", PrintheadMissing, 5208, L"No printhead connected", 2},
    {L"PrintheadVoltsOutOfRangeBPP", PrintheadVoltageFault, 5300, L"Printhead Volts Error", 2},
    {L"OpenCircuitBPP", PrintheadPowerSupply, 5304, L"Printhead Power Supply", 2},
    {L"ShortCircuitBPP", PrintheadPowerSupply, 5305, L"Printhead Power Supply", 2},
    {L"OverCurrentBPP", PrintheadPowerSupply, 5306, L"Printhead Power Supply", 2},
    {L"PHDxPrintHeadRemovedFault", PrintheadMissing, 5308, L"Printhead - Printhead Disconnected", 2},
    {L"PHDxOverVolt", PrintheadVoltageFault, 5309, L"Printhead - Voltage Error", 2},
    {L"PHDxUnderVolt", PrintheadVoltageFault, 5310, L"Printhead - Voltage Error", 2},
    {L"PHDxHeadOverTemperature", PrintheadOverheat, 5311, L"Printhead - Over Temperature", 2},
    {L"PHDxASICHot", PrintheadOverheat, 5312, L"Printhead - Over Temperature", 2},
    {L"PHDxInkLowBPP", InkLow, 5314, L"Printhead - Ink Low", 2},
    {L"GRPPHDxInkLowBPP", InkLow, 5315, L"Group Printhead - Ink Low", 2},
    {L"PHDxInkOutBPP", OutOfInk, 5316, L"Printhead - Out of Ink", 2},
    {L"PHDxPrimitiveOverCurrent", CartridgeFault, 5326, L"Cartridge Fault", 2},
    {L"PHDxBlockHeaterOverCurrent", CartridgeFault, 5327, L"Cartridge Fault", 2},
    {L"PHDxAddrOverCurrent", CartridgeFault, 5328, L"Cartridge Fault", 2},
    {L"PHDxCartridgeFault", CartridgeFault, 5329, L"Cartridge Fault", 2},
    {L"PHDxExpirationBPP120", CartridgeExpired, 5332, L"Printhead - Cartridge expired", 2},
    {L"PHDxExpirationLockoutBPP120", CartridgeExpired, 5333, L"Printhead - Cartridge is past expiration", 2},
    {L"PHDxHeadLowTemperatureBPP120", PrintheadTooCold, 5334, L"Printhead - Low Temperature", 2},
    {L"PHDxCommunicationFault", CommunicationError, 5335, L"Communication Fault", 0},
    {L"PHDxHeadVoltageErrorBPP120", PrintheadVoltageFault, 5337, L"Printhead - Head Voltage Fault", 2},
    {L"PHDxExpirationBPP301", CartridgeExpired, 5346, L"Printhead - Cartridge expired", 2},
    {L"PHDxExpirationNoRemainingDaysBPP301", CartridgeExpired, 5346, L"Printhead - Cartridge expired", 2},
    {L"GRPPHDxExpirationBPP301", CartridgeExpired, 5347, L"Group Printhead - cartridge has expired", 2},
    {L"GRPPHDxExpirationNoRemainingDaysBPP301", CartridgeExpired, 5347, L"Group Printhead - cartridge has expired", 2},
    {L"PHDxExpirationLockoutBPP301", CartridgeExpired, 5348, L"Printhead - Cartridge is past expiration", 2},
    {L"GRPPHDxExpirationLockoutBPP301", CartridgeExpired, 5349, L"Group Printhead - cartridge is past expiration", 2},
    {L"CalypsoAbsent", PrintheadMissing, 6000, L"Printhead Absent", 2},
    {L"InkCartridgeExpired", CartridgeExpired, 6002, L"Ink Cartridge Expired", 2},
    {L"MakeupCartridgeExpired", SolventExpired, 6003, L"Make-up Cartridge Expired", 2},
    {L"InkCoreEmpty", OutOfInk, 6010, L"Ink Core Empty", 2},
    {L"UnableToControlViscosity", NoViscosityControl, 6014, L"Unable To Control Viscosity", 2},
    {L"HeadTempTooHigh", PrintheadOverheat, 6039, L"Head Temperature Too High", 2},
    {L"HeadTempTooLow", PrintheadTooCold, 6040, L"Head Temperature Too Low", 2},
    {L"InkViscosityTooHigh", ViscosityTooHigh, 6046, L"Ink Viscosity Too High", 2},
    {L"InkViscosityTooLow", ViscosityTooLow, 6047, L"Ink Viscosity Too Low", 2},
    {L"NoInkCartridge", NoInkCartridge, 6050, L"No Ink Cartridge", 2},
    {L"WrongInkCartridge", WrongInkType, 6051, L"Wrong Ink Cartridge", 2},
    {L"InkCartridgeLow", InkLow, 6053, L"Ink Cartridge Low", 2},
    {L"InkCartridgeEmpty", OutOfInk, 6054, L"Ink Cartridge Empty", 2},
    {L"NoMakeupCartridge", NoSolventCartridge, 6056, L"No Make-Up Cartridge", 2},
    {L"WrongMakeupCartridge", WrongSolventType, 6057, L"Wrong Make-Up Cartridge", 2},
    {L"MakeupCartridgeLow", SolventLow, 6059, L"Make-Up Cartridge Low", 2},
    {L"MakeupCartridgeEmpty", OutOfSolvent, 6060, L"Make-Up Cartridge Empty", 2},
    {L"InkCartridgeNotFitted", NoInkCartridge, 6110, L"Ink Cartridge Not Fitted", 2},
    {L"AddInkWarning", InkLow, 6111, L"Add ink please", 2},
    {L"AddInkHandShake", InkLow, 6112, L"Add ink please", 2},
    {L"AddInkMachineShake", InkLow, 6113, L"Add ink please", 2},
    {L"IncompatibleInkCartridgeType", WrongInkType, 10739, L"Incompatible Ink Cartridge Type", 2},
    {L"IntegraPrintheadOverTemperature", PrintheadOverheat, 15011, L"Printhead Over Temperature", 2},
    {L"IntegraEndOfRibbonReel", RibbonOut, 15017, L"Ribbon out", 2},
    {L"IntegraLowRibbon", RibbonLow, 15018, L"Ribbon low", 2},
    {L"IntegraRibbonRemoval", RibbonOut, 15027, L"No Ribbon", 2},
    {L"LabelStockLow", PaperLow, 15033, L"Media low", 2},
    {L"IntegraPrintheadResistanceCalibrationError", PrintheadError, 15058, L"Printhead Fault", 2},
    {L"MakeupTankLevelLow", SolventLow, 15060, L"Makeup Tank Level Low", 2},
    {L"MakeupTankEmpty", OutOfSolvent, 15061, L"Makeup Tank Empty", 2},
    {L"MakeupTankEmptyFault", OutOfSolvent, 15062, L"Make-up Tank Empty", 2},
    {L"InkViscosityTooLow1", ViscosityTooLow, 15150, L"Ink Viscosity Too Low", 2},
    {L"InkViscosityTooHigh1", ViscosityTooHigh, 15151, L"Ink Viscosity Too High", 2},
    {L"NoViscosityControl", NoViscosityControl, 15152, L"No Viscosity Control", 2},
    {L"InkCartridgeAbsent", NoInkCartridge, 15556, L"No Ink Cartridge", 2},
    {L"MakeupCartridgeAbsent", NoSolventCartridge, 15557, L"No Make-up Cartridge", 2},
    {L"ExpiredInkInMakeupSlot", SolventExpired, 15891, L"Expired Ink In Makeup Slot", 2},
};

// The short texts write the comparison signs as character references.
std::wstring PlainText(std::wstring strText) {
  // Only these two references are turned back. Each four-character match becomes one sign, so L"a
  // &gt; b" becomes L"a > b".
  for (const auto& [pszReference, chSign] : {std::pair{L"&gt;", L'>'}, std::pair{L"&lt;", L'<'}}) {
    // The next search starts one past the sign just written; the text behind it is unchanged.
    for (size_t nAt = strText.find(pszReference); nAt != std::wstring::npos; nAt = strText.find(pszReference, nAt + 1))
      strText.replace(nAt, wcslen(pszReference), 1, chSign);
  }
  return strText;
}

std::unordered_map<std::wstring, TClarityFaultRow> BuildFaultTable() {
  std::unordered_map<std::wstring, TClarityFaultRow> table;
  const size_t nPrefix = wcslen(FAULT_PREFIX);
  for (const TCodeRange& range : CODE_RANGES) {
    for (DWORD dwId = range.dwFirstId; dwId <= range.dwLastId; ++dwId) {
      // The key drops as many leading characters as FAULT_PREFIX holds, counted rather than
      // compared. A name shorter than that gives an empty key.
      const std::wstring strName = EStatusIDToString(dwId);
      // Ids 449 to 452 are errors even when a warnings list names them; every other range id takes
      // its list's type.
      const bool bAlwaysError = dwId >= 449 && dwId <= 452;
      // emplace keeps the first row for a key, so when two ids' names reduce to the same key, only
      // the lower id's row is kept.
      table.emplace(
          strName.substr(std::min(nPrefix, strName.size())),
          TClarityFaultRow{static_cast<EStatusID>(dwId), static_cast<WORD>(range.wFirstCode + (dwId - range.dwFirstId)),
                           PlainText(EStatusIDToShortString(dwId)),
                           bAlwaysError ? static_cast<DWORD>(STATUS_TYPE_ERROR) : CLARITY_FAULT_LIST_TYPE});
    }
  }
  // These rows come second, so a general key that a range id already produced keeps the range row.
  for (const auto& row : GENERAL_ROWS)
    table.emplace(row.pszKey, TClarityFaultRow{row.eStatus, row.wCode, row.pszText, row.dwType});
  return table;
}

// Keys and texts are pushed together, one pair per element, so their indices stay matched. A
// missing Name attribute or an element without text gives an empty string, and a missing list node
// gives no entries.
void ReadList(const pugi::xml_node& list, std::vector<std::wstring>& vecKeys, std::vector<std::wstring>& vecTexts) {
  for (const pugi::xml_node& entry : list.children()) {
    // Comments and text between the entries are skipped.
    if (entry.type() != pugi::node_element) continue;
    vecKeys.push_back(entry.attribute(L"Name").value());
    vecTexts.push_back(entry.first_child().value());
  }
}

}  // namespace

// It is built once and only read afterwards, since it is const.
const std::unordered_map<std::wstring, TClarityFaultRow> g_ClarityFaultTable = BuildFaultTable();

std::wstring NormaliseClarityFaultKey(std::wstring strKey) {
  // The prefixes are tried in turn, and no key can start with two of them, so at most one
  // replacement applies. For example, L"PHD2InkLowBPP" becomes L"PHDxInkLowBPP" and
  // L"GRPPHD1InkLowBPP" becomes L"GRPPHDxInkLowBPP".
  for (const auto& [pszPrefix, nIndex] : {std::pair{L"GRPPHD", 6}, std::pair{L"SLAVE", 5}, std::pair{L"PHD", 3}}) {
    // Whatever character stands at the index is replaced, digit or not. L"PHD" alone is too short
    // and stays as it is.
    if (strKey.rfind(pszPrefix, 0) == 0 && static_cast<size_t>(nIndex) < strKey.size()) strKey[nIndex] = L'x';
  }
  return strKey;
}

void ParseClarityFaults(TVJ_ClarityPrinterHandlerClass& handler, TStatusResult& result, const std::string& strXml,
                        TPrinterStatus& status) {
  std::vector<std::wstring> vecFaultKeys, vecFaultTexts, vecWarningKeys, vecWarningTexts;
  pugi::xml_document document;
  // If the XML fails to parse, the document stays empty and the child lookups give null nodes.
  // Both lists then stay empty, and MapClarityFaults still zeroes the code slots and sets an empty
  // job text.
  document.load_buffer(strXml.data(), strXml.size());
  const pugi::xml_node errors = document.child(L"Errors");
  ReadList(errors.child(L"Faults"), vecFaultKeys, vecFaultTexts);
  ReadList(errors.child(L"Warnings"), vecWarningKeys, vecWarningTexts);
  // The lists keep the reply's order, which fixes the order of the status entries and of the code
  // slots.
  MapClarityFaults(handler, result, status, vecFaultKeys, vecWarningKeys, vecFaultTexts, vecWarningTexts);
}

DWORD MapClarityFaults(TVJ_ClarityPrinterHandlerClass& handler, TStatusResult& result, TPrinterStatus& status,
                       const std::vector<std::wstring>& vecFaultKeys, const std::vector<std::wstring>& vecWarningKeys,
                       const std::vector<std::wstring>& vecFaultTexts,
                       const std::vector<std::wstring>& vecWarningTexts) {
  const size_t nLastSlot = handler.GetId() == BIDIR_TYPE_VJCLRC ? LAST_CODE_SLOT_CARTRIDGES : LAST_CODE_SLOT;
  // All code slots are zeroed first, so no code from an earlier reply survives when this one names
  // fewer faults.
  for (size_t nSlot = FIRST_CODE_SLOT; nSlot <= nLastSlot; ++nSlot) CStatusBlockWriter::WriteWideSlot(status, nSlot, 0);
  // One counter serves both lists: faults fill the first slots and warnings follow. With 17 slots
  // and 17 known faults, no warning code is written.
  size_t nSlot = FIRST_CODE_SLOT;
  // Index 0 gathers the faults' texts and index 1 the warnings'.
  std::wstring astrCollected[2];
  const struct {
    const std::vector<std::wstring>& vecKeys;
    const std::vector<std::wstring>& vecTexts;
    EStatusType eListType;
    EStatusID eUnknown;
  } lists[] = {{vecFaultKeys, vecFaultTexts, STATUS_TYPE_ERROR, UnknownError},
               {vecWarningKeys, vecWarningTexts, STATUS_TYPE_WARNING, UnknownWarning}};
  for (size_t nList = 0; nList < 2; ++nList) {
    const auto& list = lists[nList];
    for (size_t i = 0; i < list.vecKeys.size(); ++i) {
      // When the texts list is shorter than its keys, the remaining entries get an empty text.
      const std::wstring strText = i < list.vecTexts.size() ? list.vecTexts[i] : L"";
      const auto found = g_ClarityFaultTable.find(NormaliseClarityFaultKey(list.vecKeys[i]));
      // An unknown name still adds a status, the list's unknown error or warning with the
      // printer's text. It takes no slot and adds nothing to the job text.
      if (found == g_ClarityFaultTable.end()) {
        result.AddStatus(list.eUnknown, strText);
        continue;
      }
      const TClarityFaultRow& row = found->second;
      // A row of type 2 follows its list, so the same name reads as an error under Faults and as a
      // warning under Warnings. A row of any other type keeps its own type in both lists.
      const EStatusType eType =
          row.dwType == CLARITY_FAULT_LIST_TYPE ? list.eListType : static_cast<EStatusType>(row.dwType);
      result.AddStatusWithType(row.eStatus, eType, strText);
      // The job is marked undelivered for every reply that names this code, in either list.
      if (row.wCode == BARCODE_NOT_INSTALLED_CODE) handler.MarkJobUndelivered();
      // Codes past the last slot are dropped, and the counter stops growing once the slots are
      // full.
      if (nSlot <= nLastSlot) CStatusBlockWriter::WriteWideSlot(status, nSlot++, row.wCode);
      std::wstring& strCollected = astrCollected[nList];
      if (!strCollected.empty()) strCollected += L", ";
      // The job text uses the table's text, not the printer's.
      strCollected += row.strText;
    }
  }
  std::wstring strJobText;
  // One known fault and two known warnings with texts A, B and C give L"Errors: A. Warnings: B,
  // C.". With no known entry, an empty text is set.
  if (!astrCollected[0].empty()) strJobText = L"Errors: " + astrCollected[0] + L".";
  if (!astrCollected[1].empty()) {
    if (!strJobText.empty()) strJobText += L" ";
    strJobText += L"Warnings: " + astrCollected[1] + L".";
  }
  handler.SetJobStatusText(strJobText.c_str());
  return 1;
}
