/*
 * Maps REA-PI status domain and code pairs to status ids and turns a reply's or a device record's
 * status into entries of a status result. ROWS lists the pairs in id order, TABLE attaches the id
 * to each row, and the lookups search it by pair or index it by id. ReadReaPiStatus reads the pair
 * from a reply's Status element, MapReaJetStatus adds the matching entry, and AddReaJetParseError
 * adds a syntax error entry.
 */
#include "ReaJetStatusTable.h"

#include "StatusTexts.h"

#include <array>

namespace {

// One row of ROWS before its id is attached; nNumber is the number shown beside the status text.
struct TRowData {
  int32_t nNumber;
  uint32_t dwDomain, dwCode;
};

// Number, domain and code, in the order of the status ids from REAJET_NoError on. The number is a
// prefix that depends on the domain followed by the code (none for domains 0 and 99).
constexpr TRowData ROWS[] = {
    {0, 0, 0}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}, {6, 0, 6}, {7, 0, 7}, {99, 99, 99}, {510, 500, 10},
    {511, 500, 11}, {520, 500, 20}, {521, 500, 21}, {530, 500, 30}, {531, 500, 31}, {532, 500, 32}, {533, 500, 33},
    {535, 500, 35}, {536, 500, 36}, {537, 500, 37}, {540, 500, 40}, {580, 500, 80}, {581, 500, 81}, {582, 500, 82},
    {590, 500, 90}, {1110, 101, 10}, {1120, 101, 20}, {1130, 101, 30}, {1131, 101, 31}, {1132, 101, 32},
    {1140, 101, 40}, {1141, 101, 41}, {1190, 101, 90}, {1196, 101, 96}, {1199, 101, 99}, {1210, 102, 10},
    {1211, 102, 11}, {1212, 102, 12}, {1213, 102, 13}, {1214, 102, 14}, {1215, 102, 15}, {1216, 102, 16},
    {1217, 102, 17}, {1218, 102, 18}, {1219, 102, 19}, {1221, 102, 21}, {1222, 102, 22}, {1223, 102, 23},
    {1224, 102, 24}, {1225, 102, 25}, {1226, 102, 26}, {1227, 102, 27}, {1228, 102, 28}, {1229, 102, 29},
    {1230, 102, 30}, {1231, 102, 31}, {1232, 102, 32}, {1233, 102, 33}, {1234, 102, 34}, {1235, 102, 35},
    {1236, 102, 36}, {1237, 102, 37}, {1238, 102, 38}, {1240, 102, 40}, {1250, 102, 50}, {1251, 102, 51},
    {1270, 102, 70}, {1271, 102, 71}, {1272, 102, 72}, {1280, 102, 80}, {1281, 102, 81}, {1290, 102, 90},
    {1310, 103, 10}, {1311, 103, 11}, {1312, 103, 12}, {1314, 103, 14}, {1315, 103, 15}, {1316, 103, 16},
    {1317, 103, 17}, {1319, 103, 19}, {1320, 103, 20}, {1321, 103, 21}, {1340, 103, 40}, {1341, 103, 41},
    {1342, 103, 42}, {1344, 103, 44}, {1345, 103, 45}, {1346, 103, 46}, {1347, 103, 47}, {1348, 103, 48},
    {1349, 103, 49}, {1351, 103, 51}, {1354, 103, 54}, {1360, 103, 60}, {1370, 103, 70}, {1410, 104, 10},
    {1411, 104, 11}, {1412, 104, 12}, {1429, 104, 29}, {1430, 104, 30}, {1431, 104, 31}, {1435, 104, 35},
    {1436, 104, 36}, {1440, 104, 40}, {1450, 104, 50}, {1460, 104, 60}, {1462, 104, 62}, {1479, 104, 79},
    {1480, 104, 80}, {1481, 104, 81}, {1483, 104, 83}, {1484, 104, 84}, {1490, 104, 90}, {14110, 104, 110},
    {14120, 104, 120}, {14121, 104, 121}, {14122, 104, 122}, {14123, 104, 123}, {210, 200, 10}, {211, 200, 11},
    {212, 200, 12}, {220, 200, 20}, {230, 200, 30}, {240, 200, 40}, {250, 200, 50}, {260, 200, 60}, {270, 200, 70},
    {271, 200, 71}, {3011, 300, 11}, {3012, 300, 12}, {3013, 300, 13}, {3014, 300, 14}, {3015, 300, 15},
    {3016, 300, 16}, {3110, 310, 10}, {3111, 310, 11}, {410, 400, 10}, {420, 400, 20}, {421, 400, 21},
    {430, 400, 30}, {431, 400, 31}, {610, 600, 10}, {611, 600, 11}, {612, 600, 12}, {613, 600, 13}, {614, 600, 14},
    {615, 600, 15}, {616, 600, 16}, {620, 600, 20}, {621, 600, 21}, {710, 700, 10}, {720, 700, 20}, {721, 700, 21},
    {722, 700, 22}, {730, 700, 30}, {731, 700, 31}, {732, 700, 32}, {733, 700, 33}, {734, 700, 34},
    {8201, 800, 201}, {-1, 5000, 10},};
// Row i becomes id REAJET_NoError + i, so ROWS needs exactly one row per id. For example, {1110,
// 101, 10} is domain 101 (prefix 11) with code 10, and {14110, 104, 110} is domain 104 (prefix 14)
// with code 110.
static_assert(std::size(ROWS) == REAJET_STATUS_ROWS);
// Pins the last id to 2274, so adding or removing a row, or moving REAJET_NoError, fails to
// compile instead of shifting the ids.
static_assert(REAJET_NoError + REAJET_STATUS_ROWS - 1 == 2274);

// Built once from ROWS at namespace scope, so the row pointers returned by the lookups stay valid
// for the whole program.
const std::array<TReaJetStatusRow, REAJET_STATUS_ROWS> TABLE = [] {
  std::array<TReaJetStatusRow, REAJET_STATUS_ROWS> table{};
  for (size_t i = 0; i < REAJET_STATUS_ROWS; ++i)
    table[i] = {ROWS[i].nNumber, ROWS[i].dwDomain, ROWS[i].dwCode, static_cast<EStatusID>(REAJET_NoError + i)};
  return table;
}();

}  // namespace

const TReaJetStatusRow* FindReaJetStatusRow(uint32_t dwDomain, uint32_t dwCode) {
  // A linear search in row order: the first row whose domain and code both match wins, and an
  // unknown pair gives nullptr.
  for (const TReaJetStatusRow& row : TABLE)
    if (row.dwCode == dwCode && row.dwDomain == dwDomain) return &row;
  return nullptr;
}

const TReaJetStatusRow* FindReaJetStatusRow(EStatusID eID) {
  // Ids outside the REA JET range give nullptr; inside it, the row index is the id minus
  // REAJET_NoError.
  if (eID < REAJET_NoError || eID >= REAJET_NoError + REAJET_STATUS_ROWS) return nullptr;
  return &TABLE[eID - REAJET_NoError];
}

// at() throws std::out_of_range for a row number past the table.
const TReaJetStatusRow& ReaJetStatusRowAt(size_t nRow) { return TABLE.at(nRow); }

std::wstring ReaJetStatusText(const TReaJetStatusRow& row) { return EStatusIDToShortString(row.eID); }

TReaPiStatus ReadReaPiStatus(const CReaPiXmlDocument& document) {
  std::wstring strDomain, strCode, strMessage;
  const bool bDomain = GetXPathText(document, L"REA-JET/REA-PI/Status/Domain", strDomain);
  const bool bCode = GetXPathText(document, L"REA-JET/REA-PI/Status/Code", strCode);
  const bool bMessage = GetXPathText(document, L"REA-JET/REA-PI/Status/Message", strMessage);
  TReaPiStatus status;
  // Domain, Code and Message must all be present. If any is missing, the code is -2 and the
  // message says so, and MapReaJetStatus then reports it as a syntax error, since no row has that
  // code.
  if (!bDomain || !bCode || !bMessage) {
    status.nCode = -2;
    status.strMessage = L"Status not found";
    return status;
  }
  // The texts only prove that the nodes exist; the numbers are parsed again from the same nodes,
  // and empty or non-numeric text gives 0.
  status.nDomain = GetXPathInt(document.m_document, L"REA-JET/REA-PI/Status/Domain");
  status.nCode = GetXPathInt(document.m_document, L"REA-JET/REA-PI/Status/Code");
  status.strMessage = strMessage;
  return status;
}

bool MapReaJetStatus(TStatusQueryContext& context, const TReaPiStatus& status) {
  // A negative code becomes a large unsigned value: -2 becomes 0xFFFFFFFE, which no row holds.
  const uint32_t dwCode = static_cast<uint32_t>(status.nCode);
  // Success is no status to report: it would show as an error entry in every later report.
  if (status.nDomain == 0 && status.nCode == 0) return false;
  // A known pair becomes an error entry with its table text and number: domain 101 code 10 shows
  // with 1110.
  if (const TReaJetStatusRow* pRow = FindReaJetStatusRow(static_cast<uint32_t>(status.nDomain), dwCode)) {
    context.m_pResult->AddStatusEntry(pRow->eID, STATUS_TYPE_ERROR,
                                      FormatTextWithCode(ReaJetStatusText(*pRow), pRow->nNumber), dwCode);
    return true;
  }
  // An unknown pair with code 0 adds nothing. Any other unknown pair is reported with the
  // printer's own message. The return value tells whether an entry was added.
  if (status.nCode == 0) return false;
  context.m_pResult->AddStatusEntry(SyntaxError, STATUS_TYPE_ERROR, status.strMessage, dwCode);
  return true;
}

bool AddReaJetDeviceStatus(TStatusResult& result, const TReaJetDeviceStatus& record) {
  // The current job is recorded whatever the status, before the status is mapped.
  result.AddValue(CurrentJob, TParameterValue(record.Job()));
  TReaPiStatus status;
  status.nDomain = static_cast<int32_t>(record.m_dwDomain);
  status.nCode = static_cast<int32_t>(record.m_dwCode);
  status.strMessage = record.Message();
  // A local context only carries the result pointer into MapReaJetStatus.
  TStatusQueryContext context;
  context.m_pResult = &result;
  return MapReaJetStatus(context, status);
}

DWORD AddReaJetParseError(TStatusQueryContext& context, const std::wstring& strText) {
  // 99 is stored as the entry's code; the 0 returned is the failed result that the states pass
  // back.
  context.m_pResult->AddStatusEntry(SyntaxError, STATUS_TYPE_ERROR, strText, 99);
  return 0;
}
