/*
 * Builds, on first use, one table of 310 rows that gives each DCP text id a status, a short code
 * and a long code, and answers lookups by id or by long code with linear scans. BuildTable lists
 * the named keys first, then the fault, warning and FAULTDESC runs, and hands out statuses in that
 * order. Keys in SharedStatuses take a fixed common status, and every other new key takes the next
 * value counting up from DCP_FLT_SUPPLY_RES_TZ_SNSR. Inserting or reordering a row therefore
 * shifts the status of every later unshared key.
 */
#include "DCPStatusCodes.h"

#include <iterator>
#include <map>
#include <utility>

namespace {

// The named faults, warnings and notes, codes 900 on in this order.
const wchar_t* const NAMED_KEYS[] = {
    L"FLT_SUPPLY_RES_TZ_SNSR", L"FLT_PRIM_RES_TZ_SNSR", L"FLT_JET_ASSY_TZ_SNSR", L"FLT_SUPPLY_RES_TZ",
    L"FLT_PRIM_RES_TZ", L"FLT_JET_ASSY_TZ", L"FLT_PRIM_RES_LVL_SNSR", L"FLT_HM_PRIM_RES_FILL_TIMEOUT",
    L"FLT_LQD_PRIM_RES_FILL_TIMEOUT", L"FLT_LQD_INK_OUT", L"FLT_HM_INK_OUT", L"FLT_LOW_VACUUM",
    L"FLT_HM_PRESSURE_LEAK", L"FLT_LQD_PRESSURE_LEAK", L"FLT_DOOR_OPEN", L"FLT_SETTINGS_CORRUPT",
    L"FLT_FLASH_DB_FAILURE", L"FLT_MAX_STROBE_RATE", L"FLT_SUPPLY_RES_PRESS_NONZERO", L"FLT_PRNT_SOFTWARE",
    L"FLT_PRNT_BROWNOUT", L"FLT_STROBE_VOLTAGE", L"FLT_SUPPLY_RES_ORIFICE_BLOCKED", L"FLT_STATISTICS_RW",
    L"FLT_CLR_PRNT_SOFTWARE", L"FLT_STROBE_VOLTAGE_HIGH", L"WRN_HM_SUPPLY_VOL_LOW", L"WRN_LQD_SUPPLY_VOL_LOW",
    L"WRN_DRIP_TRAY_FULL", L"WRN_LOW_VACUUM", L"WRN_FILTER_REPLACEMENT", L"WRN_DOOR_OPEN",
    L"WRN_LQD_INK_CONTAINER_ABSENT", L"WRN_CABINET_OVERTEMP", L"WRN_STROBE_RATE", L"WRN_LOW_AMB_TEMP",
    L"WRN_INACCURATE_VOLUME", L"WRN_DENSITY_REDUCED", L"WRN_SETTINGS_SET_CHANGE", L"WRN_HM_SUPPLY_LEAK",
    L"WRN_LQD_SUPPLY_LEAK", L"WRN_HIGH_INK_LEVEL", L"WRN_LOSS_HI_PRES_SENSOR", L"WRN_SETTINGS_MODIFIED",
    L"NOTE_PH_BUSY", L"NOTE_ADD_1_INK_BLOCK", L"NOTE_BLURRY_IMAGES_WITH_HIGH_DENSITY",
    L"FLT_REBOOT_ERR_MEMORY_FAILURE",
};
// NAMED_KEYS has 48 entries, so its rows take codes 900 to 947, each used as both short and long
// code.
constexpr uint32_t NAMED_FIRST_CODE = 900;

// Runs of numbered keys: first and last number, both included.
struct TRun {
  uint32_t nFirst, nLast;
};
// fault1601 comes twice; both rows stand for the same status.
const TRun FAULT_RUNS[] = {{1000, 1018}, {1100, 1101}, {1104, 1110}, {1200, 1215}, {1300, 1313},
                           {1400, 1411}, {1500, 1502}, {1600, 1601}, {1601, 1603}, {1651, 1657},
                           {1661, 1667}, {1700, 1701}};
const TRun WARNING_RUNS[] = {{2000, 2006}, {2100, 2118}, {2200, 2221}, {2300, 2303}, {2350, 2353},
                             {2451, 2457}, {2461, 2467}, {2471, 2477}, {2481, 2487}, {2491, 2497},
                             {2500, 2500}, {2600, 2600}};
// These are laser record numbers, and their short codes come from FaultDescShortCode. For example,
// 71021 gets short code 1021 and long code 71021.
const TRun FAULTDESC_RUNS[] = {{1025, 1030},   {2001, 2009},   {2057, 2057},   {5001, 5002},   {5004, 5009},
                               {5011, 5011},   {5300, 5301},   {5311, 5312},   {51021, 51021}, {71021, 71024},
                               {72050, 72056}, {72058, 72067}, {73100, 73109}, {75053, 75059}, {75061, 75063},
                               {75068, 75070}, {92050, 92050}};

// Keys that stand for shared statuses; every other row takes the next DCP status in turn.
const std::map<std::wstring, EStatusID>& SharedStatuses() {
  static const std::map<std::wstring, EStatusID> mapShared = [] {
    std::map<std::wstring, EStatusID> map = {
        {L"FLT_LQD_INK_OUT", OutOfInk},      {L"FLT_HM_INK_OUT", OutOfInk},
        {L"WRN_HM_SUPPLY_VOL_LOW", InkLow},  {L"WRN_CABINET_OVERTEMP", PrintheadOverheat},
        {L"fault1502", PrintheadOverheat},   {L"fault1204", PrintheadVoltageFault},
        {L"fault1208", RibbonOut},           {L"warning2111", RibbonOut},
        {L"fault1213", RibbonLow},           {L"warning2109", RibbonLow},
        {L"fault1300", HeadOpen},            {L"warning2000", PrintheadCleaningRequired},
        {L"warning2004", PrintheadDamaged},  {L"warning2221", MemoryLow},
        {L"warning2302", PrintheadTooCold},  {L"FAULTDESC_1027", CommunicationError},
    };
    // The ribbon faults 1661 to 1667 and the warnings 2481 to 2487 each share one status, filled
    // in by loop rather than listed.
    for (int n = 1661; n <= 1667; ++n) map[L"fault" + std::to_wstring(n)] = RibbonOut;
    for (int n = 2481; n <= 2487; ++n) map[L"warning" + std::to_wstring(n)] = RibbonLow;
    return map;
  }();
  return mapShared;
}

// The short code of a laser record number: its last four digits, 92050 excepted.
uint32_t FaultDescShortCode(uint32_t nNumber) {
  // Without this case 92050 would give 2050. With it, DCPShortCodeOfLongCode(92050) returns 7050.
  if (nNumber == 92050) return 7050;
  return nNumber < 10000 ? nNumber : nNumber % 10000;
}

std::vector<TDCPStatusCode> BuildTable() {
  std::vector<std::pair<std::wstring, std::pair<uint32_t, uint64_t>>> vecRows;
  for (size_t i = 0; i < std::size(NAMED_KEYS); ++i)
    vecRows.push_back({NAMED_KEYS[i], {NAMED_FIRST_CODE + static_cast<uint32_t>(i), NAMED_FIRST_CODE + i}});
  for (const TRun& run : FAULT_RUNS)
    for (uint32_t n = run.nFirst; n <= run.nLast; ++n) vecRows.push_back({L"fault" + std::to_wstring(n), {n, n}});
  for (const TRun& run : WARNING_RUNS)
    for (uint32_t n = run.nFirst; n <= run.nLast; ++n) vecRows.push_back({L"warning" + std::to_wstring(n), {n, n}});
  for (const TRun& run : FAULTDESC_RUNS)
    for (uint32_t n = run.nFirst; n <= run.nLast; ++n)
      vecRows.push_back({L"FAULTDESC_" + std::to_wstring(n), {FaultDescShortCode(n), n}});

  std::vector<TDCPStatusCode> vecTable;
  std::map<std::wstring, EStatusID> mapGiven;  // a key seen before keeps its status
  // Each new unshared key takes this value and advances it by one, so those keys get consecutive
  // statuses in row order.
  uint32_t nNext = DCP_FLT_SUPPLY_RES_TZ_SNSR;
  for (const auto& [strKey, codes] : vecRows) {
    EStatusID eID;
    // A shared key takes its common status even when it repeats. A repeated unshared key, such as
    // the second fault1601 row, reuses the status of its first row without advancing nNext.
    if (const auto shared = SharedStatuses().find(strKey); shared != SharedStatuses().end())
      eID = shared->second;
    else if (const auto given = mapGiven.find(strKey); given != mapGiven.end())
      eID = given->second;
    else
      eID = mapGiven[strKey] = static_cast<EStatusID>(nNext++);
    vecTable.push_back({strKey, eID, codes.first, codes.second});
  }
  return vecTable;
}

}  // namespace

const std::vector<TDCPStatusCode>& g_arrDCPStatusCodes() {
  // A function-local static is built once, on the first call, with initialisation the language
  // makes thread-safe. Later calls return the same table.
  static const std::vector<TDCPStatusCode> vecTable = BuildTable();
  return vecTable;
}

const TDCPStatusCode* FindDCPStatusCode(const std::wstring& strKey) {
  // The comparison is exact and case-sensitive. For the repeated key fault1601 the first of its
  // two rows is returned, and both rows carry the same status.
  for (const TDCPStatusCode& row : g_arrDCPStatusCodes())
    if (row.strKey == strKey) return &row;
  return nullptr;
}

uint32_t DCPShortCodeOfLongCode(uint32_t nLongCode) {
  // Long codes repeat: 2001 to 2006 belong to both warning rows and FAULTDESC rows, and the
  // warning rows come first. Both give the same short code, so the order does not change the
  // result here.
  for (const TDCPStatusCode& row : g_arrDCPStatusCodes())
    if (static_cast<uint32_t>(row.nLongCode) == nLongCode) return row.nShortCode;
  return DCP_UNKNOWN_CODE;
}
