/*
 * Decides when the read buffer holds a whole Intercom5 reply of the expected kind.
 * CustomCheckFunction turns the kind into a query id through REPLY_IDS, FindLastHeader finds the
 * last query-reply header of that id, and EmptyRecord gives the record type for that id.
 * IC5::ParseRecord then reads the bytes behind the header; only a record that parses sets the
 * frame, and the record's size fixes where the frame ends.
 */
#include "CIComm5PortReader.h"

#include "IC5Protocol.h"

#include <memory>

namespace {

// The last query-reply header of the id with at least one byte behind it; false when there is none.
bool FindLastHeader(const BYTE* pData, size_t cbData, WORD wId, size_t& nAt) {
  // Scans backwards, so the first match is the last header; starting at HEADER_SIZE + 1 leaves at
  // least one byte behind each candidate. With 20 bytes and an h-byte header, the first offset
  // tried is 19 - h.
  for (size_t nBehind = IC5::HEADER_SIZE + 1; nBehind <= cbData; ++nBehind) {
    nAt = cbData - nBehind;
    if (IC5::IsHeaderAt(pData, cbData, nAt, IC5::MESSAGE_QUERY_REPLY, wId)) return true;
  }
  return false;
}

// An empty record of the reply to a query id.
std::unique_ptr<IC5::ResponseStrucure> EmptyRecord(WORD wId) {
  // Every id CustomCheckFunction can pass has a case here: the REPLY_IDS rows from kind 1 on, and
  // the active-alert id. The record it parses into is therefore never null.
  switch (wId) {
    case IC5::ID_GROUP_ALERTS: return std::make_unique<IC5::ActiveAlertGroupVector>();
    case IC5::ID_ACTIVE_ALERTS: return std::make_unique<IC5::ActiveAlertVector>();
    case IC5::ID_NUMBER_OF_PRINTHEADS: return std::make_unique<IC5::NumberOfPrintheads>();
    case IC5::ID_INK_INFORMATION: return std::make_unique<IC5::InkInformation>();
    case IC5::ID_BULK_INK_INFORMATION: return std::make_unique<IC5::BulkInkInformation>();
    case IC5::ID_REMAINING_INK: return std::make_unique<IC5::RemainingInk>();
    case IC5::ID_REMAINING_MAKEUP: return std::make_unique<IC5::RemainingMakeup>();
    case IC5::ID_FIRMWARE: return std::make_unique<IC5::Firmware>();
    case IC5::ID_LABEL_MONITOR: return std::make_unique<IC5::LabelMonitor>();
    case IC5::ID_OEE_STATS: return std::make_unique<IC5::OeeStats>();
    case IC5::ID_PRINT_COUNT: return std::make_unique<IC5::PrintCount>();
    case IC5::ID_PRINT_COUNT_PER_10MLS: return std::make_unique<IC5::PrintCountPer10mls>();
    case IC5::ID_LABEL_MONITOR_AX: return std::make_unique<IC5::LabelMonitorAx>();
    case IC5::ID_INK_NAME: return std::make_unique<IC5::InkName>();
    case IC5::ID_MAKEUP_NAME: return std::make_unique<IC5::MakeupName>();
    case IC5::ID_REMAINING_INK_TIME: return std::make_unique<IC5::RemainingInkTime>();
    case IC5::ID_REMAINING_MAKEUP_TIME: return std::make_unique<IC5::RemainingMakeupTime>();
    case IC5::ID_PRINT_GROUP_STATUS: return std::make_unique<IC5::PrintGroupStatus>();
    default: return nullptr;
  }
}

// The query id whose reply each kind waits for; kind 1 falls back to the active alerts.
constexpr WORD REPLY_IDS[] = {
    0,
    IC5::ID_GROUP_ALERTS,
    IC5::ID_NUMBER_OF_PRINTHEADS,
    IC5::ID_INK_INFORMATION,
    IC5::ID_BULK_INK_INFORMATION,
    IC5::ID_REMAINING_INK,
    IC5::ID_REMAINING_MAKEUP,
    IC5::ID_FIRMWARE,
    IC5::ID_LABEL_MONITOR,
    IC5::ID_OEE_STATS,
    IC5::ID_PRINT_COUNT,
    IC5::ID_PRINT_COUNT_PER_10MLS,
    IC5::ID_LABEL_MONITOR_AX,
    IC5::ID_INK_NAME,
    IC5::ID_MAKEUP_NAME,
    IC5::ID_REMAINING_INK_TIME,
    IC5::ID_REMAINING_MAKEUP_TIME,
    IC5::ID_PRINT_GROUP_STATUS,
};
// REPLY_IDS is indexed by reply kind, so it needs exactly one row per kind up to the last.
static_assert(std::size(REPLY_IDS) == IC5_REPLY_PRINT_GROUP_STATUS + 1);

}  // namespace

CIComm5PortReader::CIComm5PortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, IC5_READ_BUFFER_SIZE) {
  m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  // IC5_REPLY_NONE lies below every kind, so no data completes until a sender sets one.
  m_nExpectedState = IC5_REPLY_NONE;
}

bool CIComm5PortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  // Cleared first, so every false result leaves an empty frame.
  m_nFrameStart = 0;
  m_nFrameEnd = 0;
  // The kind check also keeps the REPLY_IDS index in range.
  if (!pBuffer || nReceived < static_cast<int>(IC5::HEADER_SIZE) + 1 || nExpectedState < IC5_REPLY_ALERTS ||
      nExpectedState > IC5_REPLY_PRINT_GROUP_STATUS)
    return false;
  const size_t cbData = static_cast<size_t>(nReceived);
  // A printer that knows no alert groups answers with its active alerts; a group reply, once
  // there, decides alone.
  WORD wId = REPLY_IDS[nExpectedState];
  size_t nHeader = 0;
  // Only for the alert kind: with no group-alert header present, the active-alert header is tried,
  // and wId, and with it the record type, switches to that id.
  if (!FindLastHeader(pBuffer, cbData, wId, nHeader)) {
    if (nExpectedState != IC5_REPLY_ALERTS) return false;
    wId = IC5::ID_ACTIVE_ALERTS;
    if (!FindLastHeader(pBuffer, cbData, wId, nHeader)) return false;
  }
  const std::string strData(reinterpret_cast<const char*>(pBuffer), cbData);
  const size_t nRecord = nHeader + IC5::HEADER_SIZE;
  size_t nOffset = nRecord;
  std::unique_ptr<IC5::ResponseStrucure> pRecord = EmptyRecord(wId);
  // A false result, for instance while the record's bytes are still arriving, makes the reader
  // read on.
  if (!IC5::ParseRecord(*pRecord, strData, nOffset)) return false;
  // The frame holds the record without its header. With the header at 30 and h header bytes, a
  // 12-byte record spans 30 + h to 42 + h.
  m_nFrameStart = static_cast<int>(nRecord);
  m_nFrameEnd = static_cast<int>(nRecord + pRecord->GetSize());
  return true;
}
