#include "Intercom5Printer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

enum EMessageType : BYTE {
  TYPE_QUERY = 4,
  TYPE_QUERY_REPLY = 5,
  TYPE_PRINT_GROUP_WRITE = 6,
  TYPE_JOB_MESSAGE = 7,
  TYPE_JOB_REPLY = 8,
  TYPE_PRINT_GROUP_REPLY = 9,
};
constexpr size_t HEADER_SIZE = 4;  // type, 1, id high, id low
constexpr size_t LENGTH_SIZE = 4;  // the big-endian u32 in front of every block of a job message
constexpr std::string_view MESSAGE_STARTS = "\x04\x06\x07";  // the types sent to the printer

// What follows the header of a message the printer knows. There is no length field: the end
// follows from the layout. Job messages carry blocks (a u32 length and that many bytes), some of
// them a counted list of block pairs.
struct TLayout {
  BYTE byType;
  WORD wId;
  // Fixed bytes right behind the header: a query's printhead byte, a print group write's group and
  // action, the byte in front of the blocks of two job messages.
  size_t cbLead = 0;
  int nBlocks = 0;
  bool bPairs = false;  // a u32 count N and N pairs of blocks behind the blocks
  size_t cbTail = 0;    // fixed bytes at the end
};

using P = CIntercom5Printer;
constexpr TLayout KNOWN_MESSAGES[] = {
    {TYPE_QUERY, P::ID_NUMBER_OF_PRINTHEADS},
    {TYPE_QUERY, P::ID_GROUP_ALERTS},
    {TYPE_QUERY, P::ID_ACTIVE_ALERTS},
    {TYPE_QUERY, P::ID_INK_INFORMATION, 1},
    {TYPE_QUERY, P::ID_BULK_INK_INFORMATION},
    {TYPE_QUERY, P::ID_REMAINING_INK},
    {TYPE_QUERY, P::ID_REMAINING_MAKEUP},
    {TYPE_QUERY, P::ID_FIRMWARE},
    {TYPE_QUERY, P::ID_LABEL_MONITOR, 1},
    {TYPE_QUERY, P::ID_OEE_STATS, 1},
    {TYPE_QUERY, P::ID_PRINT_COUNT, 1},
    {TYPE_QUERY, P::ID_PRINT_COUNT_PER_10ML, 1},
    {TYPE_QUERY, P::ID_LABEL_MONITOR_AX, 1},
    {TYPE_QUERY, P::ID_INK_NAME},
    {TYPE_QUERY, P::ID_MAKEUP_NAME},
    {TYPE_QUERY, P::ID_REMAINING_INK_TIME},
    {TYPE_QUERY, P::ID_REMAINING_MAKEUP_TIME},
    {TYPE_QUERY, P::ID_PRINT_GROUP_STATUS, 1},
    {TYPE_PRINT_GROUP_WRITE, P::ID_PRINT_GROUP_WRITE, 2},  // group, action
    {TYPE_JOB_MESSAGE, P::ID_JOB_1023, 0, 3, false, 1},
    {TYPE_JOB_MESSAGE, P::ID_JOB_1009, 0, 2},
    {TYPE_JOB_MESSAGE, P::ID_JOB_1100, 1, 2},
    {TYPE_JOB_MESSAGE, P::ID_JOB_1017, 0, 2, true},
    {TYPE_JOB_MESSAGE, P::ID_JOB_1101, 1, 2, true},
};

// When the printer raised the alerts it reports: year, month, day, hour, minute, second.
constexpr WORD ALERT_TIME[] = {2026, 12, 14, 8, 30, 0};

const char FIRMWARE_XML[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<root><BuildPackage>"
    "<platform>5.2.0</platform>"
    "<firmwareVersions>"
    "<Version ID=\"1.Boot\">1.4.2</Version>"
    "<Version ID=\"2.Main Firm\">5.2.0.113</Version>"
    "</firmwareVersions>"
    "</BuildPackage></root>";

std::string Header(BYTE byType, WORD wId) {
  return {static_cast<char>(byType), 1, static_cast<char>(wId >> 8), static_cast<char>(wId & 0xFF)};
}

DWORD ReadU32(std::string_view strData, size_t nPos) {
  DWORD dwValue = 0;
  for (size_t n = 0; n < 4; ++n) dwValue = dwValue << 8 | static_cast<BYTE>(strData[nPos + n]);
  return dwValue;
}

// Builds a reply record field by field, every number big-endian.
class CRecordWriter {
public:
  CRecordWriter& U8(BYTE byValue) {
    m_strBytes += static_cast<char>(byValue);
    return *this;
  }
  CRecordWriter& U16(WORD wValue) { return U8(wValue >> 8).U8(wValue & 0xFF); }
  CRecordWriter& U32(DWORD dwValue) { return U16(dwValue >> 16).U16(dwValue & 0xFFFF); }
  CRecordWriter& I32(int32_t nValue) { return U32(static_cast<DWORD>(nValue)); }
  CRecordWriter& Float(float fValue) { return U32(std::bit_cast<uint32_t>(fValue)); }
  // A text with a u32 length, or with a u16 length in the firmware record.
  CRecordWriter& Text(const std::string& strText) {
    U32(static_cast<DWORD>(strText.size()));
    m_strBytes += strText;
    return *this;
  }
  CRecordWriter& ShortText(const std::string& strText) {
    U16(static_cast<WORD>(strText.size()));
    m_strBytes += strText;
    return *this;
  }
  CRecordWriter& AlertTime() {
    for (WORD wValue : ALERT_TIME) U16(wValue);
    return *this;
  }
  const std::string& Bytes() const { return m_strBytes; }

private:
  std::string m_strBytes;
};

enum EMatch { MATCH_NO, MATCH_PARTIAL, MATCH_WHOLE };

// Whether strData holds strWhole at nPos, or ends inside it (the rest may come with the next write).
EMatch MatchAt(std::string_view strData, size_t nPos, std::string_view strWhole) {
  std::string_view strRest = strData.substr(nPos);
  if (strRest.size() >= strWhole.size()) return strRest.substr(0, strWhole.size()) == strWhole ? MATCH_WHOLE : MATCH_NO;
  return strWhole.substr(0, strRest.size()) == strRest ? MATCH_PARTIAL : MATCH_NO;
}

// The length of the message of that layout at nPos, or nothing while part of it is still to come.
// A length field is read only when all of it is there.
std::optional<size_t> MessageLength(std::string_view strData, size_t nPos, const TLayout& layout) {
  size_t nAt = nPos + HEADER_SIZE + layout.cbLead;
  auto skipLength = [&](DWORD& dwLength) {
    if (nAt > strData.size() || strData.size() - nAt < LENGTH_SIZE) return false;
    dwLength = ReadU32(strData, nAt);
    nAt += LENGTH_SIZE;
    return true;
  };
  auto skipBlock = [&] {
    DWORD cbBlock = 0;
    if (!skipLength(cbBlock)) return false;
    nAt += cbBlock;
    return true;
  };
  for (int n = 0; n < layout.nBlocks; ++n)
    if (!skipBlock()) return std::nullopt;
  if (layout.bPairs) {
    DWORD dwPairs = 0;
    if (!skipLength(dwPairs)) return std::nullopt;
    // Each pair needs bytes of its own, so a count larger than the data stops at the data's end.
    for (DWORD n = 0; n < dwPairs; ++n)
      if (!skipBlock() || !skipBlock()) return std::nullopt;
  }
  nAt += layout.cbTail;
  if (nAt > strData.size()) return std::nullopt;
  return nAt - nPos;
}

// The layout of the known message at the start of the data, and the message's length; nothing
// when no known message starts there, or (bNeedMore) while part of it is still to come.
const TLayout* ScanMessage(std::string_view strData, size_t& cbMessage, bool& bNeedMore) {
  bNeedMore = false;
  for (const TLayout& layout : KNOWN_MESSAGES) {
    EMatch eMatch = MatchAt(strData, 0, Header(layout.byType, layout.wId));
    if (eMatch == MATCH_PARTIAL) bNeedMore = true;
    if (eMatch != MATCH_WHOLE) continue;
    std::optional<size_t> cbLength = MessageLength(strData, 0, layout);
    bNeedMore = !cbLength;
    if (!cbLength) return nullptr;
    cbMessage = *cbLength;
    return &layout;
  }
  return nullptr;
}
}  // namespace

CIntercom5Printer::CIntercom5Printer() : m_strFirmwareXml(FIRMWARE_XML) {}

void CIntercom5Printer::SetPrintheadCount(BYTE byCount) { SetLocked(m_byPrintheadCount, byCount); }

void CIntercom5Printer::SetInk(BYTE byPrinthead, const TInk& ink) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapPrintheads[byPrinthead].ink = ink;
}

void CIntercom5Printer::SetPrintsPer10ml(BYTE byPrinthead, DWORD dwPrints, BYTE byResult) {
  std::lock_guard<std::mutex> lock(m_mutex);
  TPrinthead& printhead = m_mapPrintheads[byPrinthead];
  printhead.dwPrintsPer10ml = dwPrints;
  printhead.byRateResult = byResult;
}

void CIntercom5Printer::SetPrintGroupState(BYTE byPrinthead, WORD wState) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapPrintheads[byPrinthead].wPrintGroupState = wState;
}

void CIntercom5Printer::SetAlerts(const std::vector<WORD>& vecCodes) { SetLocked(m_vecAlerts, vecCodes); }

void CIntercom5Printer::SetBulkInks(const std::vector<TBulkInk>& vecInks) { SetLocked(m_vecBulkInks, vecInks); }

void CIntercom5Printer::SetInkLevel(BYTE byPercent) { SetLocked(m_byInkLevel, byPercent); }

void CIntercom5Printer::SetMakeupLevel(BYTE byPercent) { SetLocked(m_byMakeupLevel, byPercent); }

void CIntercom5Printer::SetInkName(const std::string& strName) { SetLocked(m_strInkName, strName); }

void CIntercom5Printer::SetMakeupName(const std::string& strName) { SetLocked(m_strMakeupName, strName); }

void CIntercom5Printer::SetRemainingInkTime(DWORD dwHours) { SetLocked(m_dwInkHours, dwHours); }

void CIntercom5Printer::SetRemainingMakeupTime(DWORD dwHours) { SetLocked(m_dwMakeupHours, dwHours); }

void CIntercom5Printer::SetFirmwareXml(const std::string& strXml) {
  if (strXml.size() > 0xFFFF) throw std::length_error("the firmware reply holds at most 65535 bytes of text");
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strFirmwareXml = strXml;
}

void CIntercom5Printer::SetLabelName(const std::string& strName) { SetLocked(m_strLabelName, strName); }

void CIntercom5Printer::SetOeeStats(DWORD dwThroughput, DWORD dwFullThroughput, DWORD dwTotalPrints) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_dwThroughput = dwThroughput;
  m_dwFullThroughput = dwFullThroughput;
  m_dwTotalPrints = dwTotalPrints;
}

void CIntercom5Printer::SetPrintCounts(const std::vector<DWORD>& vecCounts) { SetLocked(m_vecPrintCounts, vecCounts); }

void CIntercom5Printer::SetPrintGroupResult(EPrintGroupAction eAction, BYTE byResult) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapPrintGroupResults[eAction] = byResult;
}

void CIntercom5Printer::SetJobResponse(const TJobResponse& response) { SetLocked(m_jobResponse, response); }

void CIntercom5Printer::SetJobResponse(WORD wMessageId, const TJobResponse& response) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapJobResponses[wMessageId] = response;
}

int CIntercom5Printer::Requests(WORD wMessageId) const { return RequestCount(std::to_string(wMessageId)); }

std::vector<CIntercom5Printer::TQuery> CIntercom5Printer::Queries() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecQueries;
}

std::vector<CIntercom5Printer::TPrintGroupWrite> CIntercom5Printer::PrintGroupWrites() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecPrintGroupWrites;
}

std::vector<CIntercom5Printer::TJobMessage> CIntercom5Printer::JobMessages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecJobMessages;
}

CIntercom5Printer::TScan CIntercom5Printer::ScanRequest(std::string_view bytes) const {
  if (MESSAGE_STARTS.find(bytes.front()) == std::string_view::npos) return {};
  size_t cbMessage = 0;
  bool bNeedMore = false;
  const TLayout* pLayout = ScanMessage(bytes, cbMessage, bNeedMore);
  if (bNeedMore) return {EScan::NeedMore};
  if (!pLayout) return {};
  return {EScan::Request, cbMessage, std::to_string(pLayout->wId)};
}

std::string CIntercom5Printer::Answer(std::string_view request, const std::string&) {
  size_t cbMessage = 0;
  bool bNeedMore = false;
  const TLayout* pLayout = ScanMessage(request, cbMessage, bNeedMore);
  return Handle(pLayout->byType, pLayout->wId, std::string(request));
}
std::string CIntercom5Printer::Handle(BYTE byType, WORD wId, const std::string& strMessage) {
  auto payload = [&strMessage](size_t nIndex) { return static_cast<BYTE>(strMessage[HEADER_SIZE + nIndex]); };
  std::string strReply;
  switch (byType) {
    case TYPE_QUERY: {
      const int nPrinthead = strMessage.size() > HEADER_SIZE ? payload(0) : -1;
      m_vecQueries.push_back({wId, nPrinthead});
      strReply = Header(TYPE_QUERY_REPLY, wId) + QueryRecord(wId, nPrinthead);
      break;
    }
    case TYPE_PRINT_GROUP_WRITE: {
      const TPrintGroupWrite write = {payload(0), payload(1)};
      m_vecPrintGroupWrites.push_back(write);
      auto result = m_mapPrintGroupResults.find(write.byAction);
      strReply = Header(TYPE_PRINT_GROUP_REPLY, wId) +
                 static_cast<char>(result == m_mapPrintGroupResults.end() ? 0 : result->second);
      break;
    }
    case TYPE_JOB_MESSAGE: {
      m_vecJobMessages.push_back({wId, strMessage});
      auto own = m_mapJobResponses.find(wId);
      const TJobResponse& response = own == m_mapJobResponses.end() ? m_jobResponse : own->second;
      CRecordWriter record;
      record.U8(response.byGeneral);
      if (response.wLabel) record.U16(*response.wLabel);
      strReply = Header(TYPE_JOB_REPLY, wId) + record.Bytes();
      break;
    }
  }
  return strReply;
}

std::string CIntercom5Printer::QueryRecord(WORD wId, int nPrinthead) const {
  CRecordWriter record;
  switch (wId) {
    case ID_NUMBER_OF_PRINTHEADS:
      return record.U8(m_byPrintheadCount).Bytes();
    case ID_GROUP_ALERTS:
      return AlertGroupRecord();
    case ID_ACTIVE_ALERTS:
      return AlertRecord();
    case ID_INK_INFORMATION:
    case ID_PRINT_COUNT_PER_10ML:
    case ID_PRINT_GROUP_STATUS:
      return PrintheadRecord(wId, nPrinthead);
    case ID_BULK_INK_INFORMATION:
      return BulkInkRecord();
    case ID_REMAINING_INK:
      return record.U8(m_byInkLevel).U8(0).Bytes();
    case ID_REMAINING_MAKEUP:
      return record.U8(m_byMakeupLevel).U8(0).Bytes();
    case ID_FIRMWARE:
      return record.ShortText(m_strFirmwareXml).Bytes();
    case ID_LABEL_MONITOR:
      // The folder the label was loaded from, then its name.
      return record.Text("/labels").Text(m_strLabelName).Bytes();
    case ID_LABEL_MONITOR_AX:
      // The line, the folder and the label group, then the label's name.
      return record.Text("Line 1").Text("/labels").Text("Cartons").Text(m_strLabelName).Bytes();
    case ID_OEE_STATS:
      return OeeStatsRecord();
    case ID_PRINT_COUNT:
      return PrintCountRecord();
    case ID_INK_NAME:
      return record.Text(m_strInkName).Bytes();
    case ID_MAKEUP_NAME:
      return record.Text(m_strMakeupName).Bytes();
    case ID_REMAINING_INK_TIME:
      return record.U32(m_dwInkHours).Bytes();
    case ID_REMAINING_MAKEUP_TIME:
      return record.U32(m_dwMakeupHours).Bytes();
  }
  return {};
}

std::string CIntercom5Printer::PrintheadRecord(WORD wId, int nPrinthead) const {
  // A printhead the printer does not have answers with nothing valid.
  static const TPrinthead ABSENT = {{0, 0.0f, 0.0f, ""}, 0, 0, 0};
  const TPrinthead* pPrinthead = &ABSENT;
  if (nPrinthead >= 1 && nPrinthead <= m_byPrintheadCount) {
    static const TPrinthead FITTED;
    auto found = m_mapPrintheads.find(static_cast<BYTE>(nPrinthead));
    pPrinthead = found == m_mapPrintheads.end() ? &FITTED : &found->second;
  }
  CRecordWriter record;
  switch (wId) {
    case ID_INK_INFORMATION: {
      const TInk& ink = pPrinthead->ink;
      return record.U8(ink.byResult).Float(ink.fCapacityMl).Float(ink.fRemainingMl).Text(ink.strInkId).Bytes();
    }
    case ID_PRINT_COUNT_PER_10ML:
      return record.U8(pPrinthead->byRateResult).U32(pPrinthead->dwPrintsPer10ml).Bytes();
    default:
      return record.U16(pPrinthead->wPrintGroupState).Bytes();
  }
}

std::string CIntercom5Printer::AlertGroupRecord() const {
  CRecordWriter record;
  record.U32(static_cast<DWORD>(m_vecAlerts.size()));
  for (WORD wCode : m_vecAlerts) {
    // The code, when it was raised, the printhead and two parameters, four flags, its description.
    record.U16(wCode).AlertTime().I32(1).I32(0).I32(0).U8(1).U8(0).U8(0).U8(0);
    record.Text("Alert " + std::to_string(wCode));
  }
  return record.Bytes();
}

std::string CIntercom5Printer::AlertRecord() const {
  const size_t nAlerts = std::min<size_t>(m_vecAlerts.size(), 0xFF);
  CRecordWriter record;
  record.U8(static_cast<BYTE>(nAlerts));
  // The code, its level, when it was raised, two flags.
  for (size_t n = 0; n < nAlerts; ++n) record.U16(m_vecAlerts[n]).U8(1).AlertTime().U8(1).U8(0);
  return record.Bytes();
}

std::string CIntercom5Printer::BulkInkRecord() const {
  CRecordWriter record;
  record.U8(1).U32(static_cast<DWORD>(m_vecBulkInks.size()));
  for (const TBulkInk& ink : m_vecBulkInks) {
    record.Text(ink.strName).Text(ink.strInkId).U32(ink.dwCapacityMl).U32(ink.dwRemainingMl);
    record.Text(ink.strSerialNumber).U16(ink.wExpiryYear).U8(ink.byExpiryMonth).U8(ink.byExpiryDay);
  }
  return record.Bytes();
}

std::string CIntercom5Printer::OeeStatsRecord() const {
  CRecordWriter record;
  // The line and the shift length in minutes, the line's and the shift's names, then the counters:
  // minutes run, throughput, the throughput of full efficiency, total prints, and four more this
  // printer leaves at 0.
  record.U32(1).U32(480).Text("Line 1").Text("Shift 1");
  record.U32(420).U32(m_dwThroughput).U32(m_dwFullThroughput).U32(m_dwTotalPrints).U32(0).U32(0).U32(0).U32(0);
  return record.Bytes();
}

std::string CIntercom5Printer::PrintCountRecord() const {
  CRecordWriter record;
  record.U32(static_cast<DWORD>(m_vecPrintCounts.size()));
  // Per counter: its number, the count, and two figures this printer leaves at 0.
  int32_t nCounter = 0;
  for (DWORD dwCount : m_vecPrintCounts) record.I32(++nCounter).U32(dwCount).U32(0).U32(0);
  return record.Bytes();
}
