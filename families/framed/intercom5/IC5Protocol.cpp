/*
 * Builds outgoing Intercom5 messages and takes replies apart. BuildMessage writes the 4-byte
 * header and IsHeaderAt finds one in received bytes. Each reply record's Parse reads its fields in
 * wire order through the field readers, which all advance one shared offset, and its GetSize adds
 * up their widths. ParseRecord checks a record's least size before its Parse runs. The list
 * records go through ParseList, which reads a count and then calls ParseRecord once per item. A
 * record fails at the first field that is not wholly there, because && stops at the first false
 * read.
 */
#include "IC5Protocol.h"

#include <numeric>

namespace IC5 {

std::string BuildMessage(BYTE byType, WORD wId, std::initializer_list<BYTE> payload) {
  // The id goes high byte first, so 0x1234 gives abyId {0x12, 0x34}, and the second byte is 1 in
  // every message built here.
  const TMessageHeader header{byType, 1, {static_cast<BYTE>(wId >> 8), static_cast<BYTE>(wId & 0xFF)}};
  // The header struct is packed to 4 bytes, so its raw bytes are exactly the wire header, and the
  // payload is appended directly after it.
  std::string strMessage(reinterpret_cast<const char*>(&header), sizeof(header));
  strMessage.append(payload.begin(), payload.end());
  return strMessage;
}

bool IsHeaderAt(const BYTE* pData, size_t cbData, size_t nAt, BYTE byType, WORD wId) {
  // nAt is tested first so cbData - nAt cannot wrap; with cbData 10 and nAt 7 only 3 bytes remain,
  // fewer than 4, so the result is false.
  if (nAt > cbData || cbData - nAt < HEADER_SIZE) return false;
  TMessageHeader header;
  memcpy(&header, pData + nAt, sizeof(header));
  return header.byType == byType && header.abyId[0] == (wId >> 8) && header.abyId[1] == (wId & 0xFF);
}

bool IC5String::Read(const std::string& strData, size_t& nOffset) {
  // Cleared first, so every false return leaves the text empty; but when only the text is short,
  // the offset has already moved past the length field.
  m_strText.clear();
  uint32_t cbText;
  if (m_cbLengthField == 2) {
    TWord length;
    if (!length.Read(strData, nOffset)) return false;
    cbText = length.GetValue();
  } else {
    TDword length;
    if (!length.Read(strData, nOffset)) return false;
    cbText = length.GetValue();
  }
  // The length read succeeded, so nOffset lies within the data and this cannot wrap; a 2-byte
  // field 00 03 followed by "abc" gives cbText 3 and moves the offset by 5.
  if (strData.size() - nOffset < cbText) return false;
  m_strText = strData.substr(nOffset, cbText);
  nOffset += cbText;
  return true;
}

bool IC5WordArray::Read(const std::string& strData, size_t& nOffset) {
  // This one check of all 12 bytes covers the six reads below, which is why their results are not
  // tested.
  if (nOffset > strData.size() || strData.size() - nOffset < GetSize()) return false;
  for (WORD& wValue : m_awValues) {
    TWord field;
    field.Read(strData, nOffset);
    wValue = field.GetValue();
  }
  return true;
}

bool ParseRecord(ResponseStrucure& record, const std::string& strData, size_t& nOffset) {
  // For an empty record GetSize is the least its kind can be, e.g. 13 bytes for InkInformation (1
  // + 4 + 4 + a 4-byte text length), so short data is refused before any field is read; a record
  // already holding text or items would demand more.
  if (nOffset > strData.size() || strData.size() - nOffset < record.GetSize()) return false;
  return record.Parse(strData, nOffset);
}

namespace {

// The items of a list, after its count. Each must be there whole; the items come from the data,
// never from the count, so a count that claims more than arrived costs nothing.
template <class TItem>
bool ParseItems(uint64_t nCount, std::vector<TItem>& vecItems, const std::string& strData, size_t& nOffset) {
  // A failing item ends the loop, and the items pushed before it stay in vecItems.
  for (uint64_t i = 0; i < nCount; ++i) {
    // Each item starts empty, which ParseRecord's size check relies on.
    TItem item;
    if (!ParseRecord(item, strData, nOffset)) return false;
    vecItems.push_back(std::move(item));
  }
  return true;
}

template <class TItem>
size_t ItemsSize(const std::vector<TItem>& vecItems) {
  // Items carry their texts and lists, so the sum is the bytes they actually took on the wire, not
  // a count times one width.
  return std::accumulate(vecItems.begin(), vecItems.end(), size_t{0},
                         [](size_t nSum, const TItem& item) { return nSum + item.GetSize(); });
}

// Reads a list's count and then its items; the items held before are discarded first.
template <class TCount, class TItem>
bool ParseList(TCount& count, std::vector<TItem>& vecItems, const std::string& strData, size_t& nOffset) {
  vecItems.clear();
  // Reset because a failed Read leaves the value as it was; this way the count reads zero, not the
  // previous reply's count.
  count = TCount();
  if (!count.Read(strData, nOffset)) return false;
  return ParseItems(count.GetValue(), vecItems, strData, nOffset);
}

}  // namespace

size_t NumberOfPrintheads::GetSize() const { return m_count.GetSize(); }

bool NumberOfPrintheads::Parse(const std::string& strData, size_t& nOffset) { return m_count.Read(strData, nOffset); }

size_t InkInformation::GetSize() const {
  return m_result.GetSize() + m_capacity.GetSize() + m_remaining.GetSize() + m_inkId.GetSize();
}

bool InkInformation::Parse(const std::string& strData, size_t& nOffset) {
  return m_result.Read(strData, nOffset) && m_capacity.Read(strData, nOffset) &&
         m_remaining.Read(strData, nOffset) && m_inkId.Read(strData, nOffset);
}

size_t BulkInk::GetSize() const {
  // With every text empty this is 24 bytes: three 4-byte text lengths, two u32, a u16 and two
  // single bytes.
  return m_name.GetSize() + m_inkId.GetSize() + m_capacity.GetSize() + m_remaining.GetSize() +
         m_serialNumber.GetSize() + m_expiryYear.GetSize() + m_expiryMonth.GetSize() + m_expiryDay.GetSize();
}

bool BulkInk::Parse(const std::string& strData, size_t& nOffset) {
  return m_name.Read(strData, nOffset) && m_inkId.Read(strData, nOffset) && m_capacity.Read(strData, nOffset) &&
         m_remaining.Read(strData, nOffset) && m_serialNumber.Read(strData, nOffset) &&
         m_expiryYear.Read(strData, nOffset) && m_expiryMonth.Read(strData, nOffset) &&
         m_expiryDay.Read(strData, nOffset);
}

size_t BulkInkInformation::GetSize() const { return m_reserved.GetSize() + m_count.GetSize() + ItemsSize(m_vecItems); }

bool BulkInkInformation::Parse(const std::string& strData, size_t& nOffset) {
  // Cleared before the reserved byte, so a failure there does not leave the previous reply's items
  // behind; ParseList clears them again.
  m_vecItems.clear();
  return m_reserved.Read(strData, nOffset) && ParseList(m_count, m_vecItems, strData, nOffset);
}

size_t RemainingInk::GetSize() const { return m_level.GetSize() + m_reserved.GetSize(); }

bool RemainingInk::Parse(const std::string& strData, size_t& nOffset) {
  return m_level.Read(strData, nOffset) && m_reserved.Read(strData, nOffset);
}

// Firmware's text has a 2-byte length field, so an empty record needs only 2 bytes.
size_t Firmware::GetSize() const { return m_xml.GetSize(); }

bool Firmware::Parse(const std::string& strData, size_t& nOffset) { return m_xml.Read(strData, nOffset); }

size_t LabelMonitor::GetSize() const { return m_reserved.GetSize() + m_currentLabel.GetSize(); }

bool LabelMonitor::Parse(const std::string& strData, size_t& nOffset) {
  return m_reserved.Read(strData, nOffset) && m_currentLabel.Read(strData, nOffset);
}

size_t LabelMonitorAx::GetSize() const {
  return m_reserved1.GetSize() + m_reserved2.GetSize() + m_reserved3.GetSize() + m_currentLabel.GetSize();
}

bool LabelMonitorAx::Parse(const std::string& strData, size_t& nOffset) {
  return m_reserved1.Read(strData, nOffset) && m_reserved2.Read(strData, nOffset) &&
         m_reserved3.Read(strData, nOffset) && m_currentLabel.Read(strData, nOffset);
}

size_t OeeStats::GetSize() const {
  // All eight counters share one width, so the first stands for them: 4 + 4 + 4 + 4 + 8 × 4 = 48
  // bytes when both texts are empty.
  return m_reserved1.GetSize() + m_reserved2.GetSize() + m_reserved3.GetSize() + m_reserved4.GetSize() +
         std::size(m_aCounters) * m_aCounters[0].GetSize();
}

bool OeeStats::Parse(const std::string& strData, size_t& nOffset) {
  if (!m_reserved1.Read(strData, nOffset) || !m_reserved2.Read(strData, nOffset) ||
      !m_reserved3.Read(strData, nOffset) || !m_reserved4.Read(strData, nOffset))
    return false;
  // Counters are read in order; a short reply fails at the first missing one, with the earlier
  // counters already set.
  for (TDword& counter : m_aCounters)
    if (!counter.Read(strData, nOffset)) return false;
  return true;
}

size_t PrintCountDetail::GetSize() const {
  // A fixed 16 bytes: one i32 and three u32.
  return m_reserved1.GetSize() + m_printCount.GetSize() + m_reserved2.GetSize() + m_reserved3.GetSize();
}

bool PrintCountDetail::Parse(const std::string& strData, size_t& nOffset) {
  return m_reserved1.Read(strData, nOffset) && m_printCount.Read(strData, nOffset) &&
         m_reserved2.Read(strData, nOffset) && m_reserved3.Read(strData, nOffset);
}

size_t PrintCount::GetSize() const { return m_count.GetSize() + ItemsSize(m_vecItems); }

bool PrintCount::Parse(const std::string& strData, size_t& nOffset) {
  // The count is a u32, so it alone may claim far more items than arrived; ParseItems stops at the
  // first one that is missing.
  return ParseList(m_count, m_vecItems, strData, nOffset);
}

size_t PrintCountPer10mls::GetSize() const { return m_result.GetSize() + m_printsPer10ml.GetSize(); }

bool PrintCountPer10mls::Parse(const std::string& strData, size_t& nOffset) {
  return m_result.Read(strData, nOffset) && m_printsPer10ml.Read(strData, nOffset);
}

size_t InkName::GetSize() const { return m_name.GetSize(); }

bool InkName::Parse(const std::string& strData, size_t& nOffset) { return m_name.Read(strData, nOffset); }

size_t RemainingInkTime::GetSize() const { return m_hours.GetSize(); }

bool RemainingInkTime::Parse(const std::string& strData, size_t& nOffset) { return m_hours.Read(strData, nOffset); }

size_t PrintGroupStatus::GetSize() const { return m_state.GetSize(); }

bool PrintGroupStatus::Parse(const std::string& strData, size_t& nOffset) { return m_state.Read(strData, nOffset); }

size_t ActiveAlert::GetSize() const {
  // A fixed 17 bytes: a u16, a byte, the 12-byte word array and two more bytes.
  return m_code.GetSize() + m_reserved1.GetSize() + m_reserved2.GetSize() + m_reserved3.GetSize() +
         m_reserved4.GetSize();
}

bool ActiveAlert::Parse(const std::string& strData, size_t& nOffset) {
  return m_code.Read(strData, nOffset) && m_reserved1.Read(strData, nOffset) && m_reserved2.Read(strData, nOffset) &&
         m_reserved3.Read(strData, nOffset) && m_reserved4.Read(strData, nOffset);
}

size_t ActiveAlertVector::GetSize() const { return m_count.GetSize() + ItemsSize(m_vecItems); }

bool ActiveAlertVector::Parse(const std::string& strData, size_t& nOffset) {
  // The count is a single byte, so a reply lists at most 255 alerts.
  return ParseList(m_count, m_vecItems, strData, nOffset);
}

size_t ActiveAlertGroup::GetSize() const {
  // 34 bytes when the text is empty: a u16, the 12-byte array, three i32, four bytes and a 4-byte
  // text length.
  return m_code.GetSize() + m_reserved1.GetSize() + m_reserved2.GetSize() + m_reserved3.GetSize() +
         m_reserved4.GetSize() + m_reserved5.GetSize() + m_reserved6.GetSize() + m_reserved7.GetSize() +
         m_reserved8.GetSize() + m_reserved9.GetSize();
}

bool ActiveAlertGroup::Parse(const std::string& strData, size_t& nOffset) {
  return m_code.Read(strData, nOffset) && m_reserved1.Read(strData, nOffset) && m_reserved2.Read(strData, nOffset) &&
         m_reserved3.Read(strData, nOffset) && m_reserved4.Read(strData, nOffset) &&
         m_reserved5.Read(strData, nOffset) && m_reserved6.Read(strData, nOffset) &&
         m_reserved7.Read(strData, nOffset) && m_reserved8.Read(strData, nOffset) &&
         m_reserved9.Read(strData, nOffset);
}

size_t ActiveAlertGroupVector::GetSize() const { return m_count.GetSize() + ItemsSize(m_vecItems); }

bool ActiveAlertGroupVector::Parse(const std::string& strData, size_t& nOffset) {
  // Each group is checked against its own least size before its fields are read, so a group cut
  // short fails the whole list.
  return ParseList(m_count, m_vecItems, strData, nOffset);
}

}  // namespace IC5
