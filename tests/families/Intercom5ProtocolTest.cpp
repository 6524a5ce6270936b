// The Intercom5 wire protocol at unit level: the big-endian field readers, the reply records, and
// how the reader recognises a complete reply that carries no length of its own.

#include "framed/intercom5/CIComm5PortReader.h"
#include "framed/intercom5/IC5Protocol.h"

#include "FakeSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::string_literals;

std::string U8(BYTE by) { return std::string(1, static_cast<char>(by)); }
std::string U16(WORD w) { return U8(w >> 8) + U8(w & 0xFF); }
std::string U32(DWORD dw) { return U16(dw >> 16) + U16(dw & 0xFFFF); }
std::string Text(const std::string& str) { return U32(static_cast<DWORD>(str.size())) + str; }
std::string Reply(WORD wId, const std::string& strRecord) { return U8(5) + U8(1) + U16(wId) + strRecord; }

// A reader whose completeness test is called directly on the bytes given.
struct TFraming {
  CIComm5PortReader reader{nullptr, nullptr, nullptr};

  bool Check(const std::string& strData, int nKind) {
    return reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(strData.data()),
                                      static_cast<int>(strData.size()), nKind);
  }
  std::pair<int, int> Frame() const { return {reader.m_nFrameStart, reader.m_nFrameEnd}; }
};

TEST(Intercom5Protocol, FieldsAreBigEndian) {
  const std::string strData = "\x42\xC8\x00\x00"s + "\xFF\xFF\xFF\xFE"s + "\x12\x34\x56\x78"s + "\xAB\xCD"s + "\x7F"s;
  size_t nOffset = 0;
  IC5::IC5BaseTypeFloat f;
  IC5::TLong i32;
  IC5::TDword u32;
  IC5::TWord u16;
  IC5::TByte u8;
  ASSERT_TRUE(f.Read(strData, nOffset) && i32.Read(strData, nOffset) && u32.Read(strData, nOffset) &&
              u16.Read(strData, nOffset) && u8.Read(strData, nOffset));
  EXPECT_EQ(100.0f, f.GetValue());
  EXPECT_EQ(-2, i32.GetValue());
  EXPECT_EQ(0x12345678u, u32.GetValue());
  EXPECT_EQ(0xABCD, u16.GetValue());
  EXPECT_EQ(0x7F, u8.GetValue());
  EXPECT_EQ(strData.size(), nOffset);

  // A field not wholly there is not read, and the offset stays.
  size_t nShort = strData.size() - 1;
  EXPECT_FALSE(u16.Read(strData, nShort));
  EXPECT_EQ(strData.size() - 1, nShort);
  size_t nBeyond = strData.size() + 5;
  EXPECT_FALSE(u8.Read(strData, nBeyond));
}

TEST(Intercom5Protocol, TextLengthsAreCheckedAgainstTheData) {
  struct {
    std::string strData;
    size_t cbLengthField;
    bool bRead;
    std::string strText;
    size_t nOffsetAfter;
  } cases[] = {
      {Text("abc") + "x", 4, true, "abc", 7},
      {Text(""), 4, true, "", 4},
      {U16(3) + "abcx", 2, true, "abc", 5},  // the firmware reply's short length field
      {U32(10) + "abcdef", 4, false, "", 4},
      {U32(0xFFFFFFFF) + "abc", 4, false, "", 4},
      {"\x00\x00\x00"s, 4, false, "", 0},
      {"\x00"s, 2, false, "", 0},
  };
  for (const auto& c : cases) {
    IC5::IC5String text(c.cbLengthField);
    size_t nOffset = 0;
    EXPECT_EQ(c.bRead, text.Read(c.strData, nOffset)) << c.strData.size();
    EXPECT_EQ(c.strText, text.GetValue());
    EXPECT_EQ(c.nOffsetAfter, nOffset) << c.strData.size();
  }
}

TEST(Intercom5Protocol, RecordsReadOnlyTheBytesBehindTheirOffset) {
  // Six bytes in all, but only two behind the offset: the count's four bytes are not there.
  IC5::PrintCountPer10mls rate;
  size_t nOffset = 4;
  EXPECT_FALSE(rate.Parse("\x05\x01\x67\x5D\x01\x00"s, nOffset));
  IC5::PrintGroupStatus group;
  nOffset = 4;
  EXPECT_FALSE(group.Parse("\x05\x01\x6A\x13\x01"s, nOffset));
  EXPECT_FALSE(IC5::ParseRecord(group, "\x05\x01\x6A\x13\x01"s, nOffset));
}

TEST(Intercom5Protocol, AListParsedAgainHoldsOnlyTheNewItems) {
  const std::string strDetail = U32(0xFFFFFFFF) + U32(7) + U32(0) + U32(0);
  IC5::PrintCount record;
  size_t nOffset = 0;
  ASSERT_TRUE(record.Parse(U32(2) + strDetail + strDetail, nOffset));
  EXPECT_EQ(2u, record.m_vecItems.size());
  EXPECT_EQ(36u, record.GetSize());
  nOffset = 0;
  EXPECT_FALSE(record.Parse(U32(1), nOffset));
  EXPECT_TRUE(record.m_vecItems.empty());
  EXPECT_EQ(4u, record.GetSize());
}

std::string BulkInk(const std::string& strId, DWORD dwCapacity, DWORD dwRemaining) {
  return Text("n") + Text(strId) + U32(dwCapacity) + U32(dwRemaining) + Text("SN1") + U16(2025) + U8(3) + U8(7);
}
std::string AlertGroup(WORD wCode) { return U16(wCode) + std::string(12 + 12 + 4, '\0') + Text("g"); }
std::string Alert(WORD wCode) { return U16(wCode) + std::string(15, '\0'); }

// A complete reply of every kind: the reader waits through every shorter piece of it and, once it
// is whole, frames exactly its record.
TEST(Intercom5Protocol, EveryReplyKindIsCompleteOnlyWhenWhole) {
  const struct {
    int nKind;
    WORD wId;
    std::string strRecord;
  } cases[] = {
      {IC5_REPLY_ALERTS, IC5::ID_GROUP_ALERTS, U32(2) + AlertGroup(20) + AlertGroup(5010)},
      {IC5_REPLY_ALERTS, IC5::ID_ACTIVE_ALERTS, U8(2) + Alert(20) + Alert(17)},
      {IC5_REPLY_NUMBER_OF_PRINTHEADS, IC5::ID_NUMBER_OF_PRINTHEADS, U8(2)},
      {IC5_REPLY_INK_INFORMATION, IC5::ID_INK_INFORMATION, U8(1) + U32(0x43FA0000) + U32(0x42F6CCCD) + Text("INK")},
      {IC5_REPLY_BULK_INK_INFORMATION, IC5::ID_BULK_INK_INFORMATION,
       U8(0) + U32(2) + BulkInk("A", 1, 1) + BulkInk("B", 1000, 999)},
      {IC5_REPLY_REMAINING_INK, IC5::ID_REMAINING_INK, U8(80) + U8(0)},
      {IC5_REPLY_REMAINING_MAKEUP, IC5::ID_REMAINING_MAKEUP, U8(60) + U8(0)},
      {IC5_REPLY_FIRMWARE, IC5::ID_FIRMWARE, U16(7) + "<root/>"},
      {IC5_REPLY_LABEL_MONITOR, IC5::ID_LABEL_MONITOR, Text("x") + Text("LABEL")},
      {IC5_REPLY_OEE_STATS, IC5::ID_OEE_STATS,
       U32(0) + U32(0) + Text("a") + Text("bc") + U32(1) + U32(120) + U32(150) + U32(4) + U32(5) + U32(6) + U32(7) +
           U32(8)},
      {IC5_REPLY_PRINT_COUNT, IC5::ID_PRINT_COUNT, U32(1) + U32(1) + U32(500) + U32(0) + U32(0)},
      {IC5_REPLY_PRINT_COUNT_PER_10MLS, IC5::ID_PRINT_COUNT_PER_10MLS, U8(1) + U32(1000)},
      {IC5_REPLY_LABEL_MONITOR_AX, IC5::ID_LABEL_MONITOR_AX, Text("a") + Text("b") + Text("c") + Text("JOB")},
      {IC5_REPLY_INK_NAME, IC5::ID_INK_NAME, Text("INK1")},
      {IC5_REPLY_MAKEUP_NAME, IC5::ID_MAKEUP_NAME, Text("MK")},
      {IC5_REPLY_REMAINING_INK_TIME, IC5::ID_REMAINING_INK_TIME, U32(12)},
      {IC5_REPLY_REMAINING_MAKEUP_TIME, IC5::ID_REMAINING_MAKEUP_TIME, U32(13)},
      {IC5_REPLY_PRINT_GROUP_STATUS, IC5::ID_PRINT_GROUP_STATUS, U16(2)},
  };
  for (const auto& c : cases) {
    // Stale bytes of another reply in front of it do not matter.
    const std::string strStale = Reply(IC5::ID_PRINT_GROUP_STATUS + 1, U16(1));
    const std::string strData = strStale + Reply(c.wId, c.strRecord);
    TFraming framing;
    for (size_t n = 0; n < strData.size(); ++n)
      EXPECT_FALSE(framing.Check(strData.substr(0, n), c.nKind)) << "kind " << c.nKind << " at " << n;
    ASSERT_TRUE(framing.Check(strData, c.nKind)) << "kind " << c.nKind;
    const int nStart = static_cast<int>(strStale.size()) + 4;
    EXPECT_EQ(std::make_pair(nStart, static_cast<int>(strData.size())), framing.Frame()) << "kind " << c.nKind;
    // Trailing bytes are not part of the record.
    ASSERT_TRUE(framing.Check(strData + "zz", c.nKind));
    EXPECT_EQ(std::make_pair(nStart, static_cast<int>(strData.size())), framing.Frame()) << "kind " << c.nKind;
  }
}

TEST(Intercom5Protocol, RecognitionEdges) {
  TFraming framing;
  // Four bytes are never a reply; one more byte completes the printhead count.
  EXPECT_FALSE(framing.Check("\x05\x00\x67\x2A"s, IC5_REPLY_NUMBER_OF_PRINTHEADS));
  ASSERT_TRUE(framing.Check("\x05\x00\x67\x2A\x03"s, IC5_REPLY_NUMBER_OF_PRINTHEADS));
  EXPECT_EQ(std::make_pair(4, 5), framing.Frame());

  // A print count list of no items: a frame of the count alone.
  ASSERT_TRUE(framing.Check("\x05\x01\x6A\x74\x00\x00\x00\x00"s, IC5_REPLY_PRINT_COUNT));
  EXPECT_EQ(std::make_pair(4, 8), framing.Frame());

  // A text length of 10 with 6 text bytes waits for the other 4: a frame of 23 bytes.
  const std::string strInk = Reply(IC5::ID_INK_INFORMATION, U8(1) + U32(0) + U32(0) + U32(10) + "abcdef");
  EXPECT_FALSE(framing.Check(strInk, IC5_REPLY_INK_INFORMATION));
  ASSERT_TRUE(framing.Check(strInk + "ghij", IC5_REPLY_INK_INFORMATION));
  EXPECT_EQ(23, framing.Frame().second - framing.Frame().first);

  // Counts and lengths that claim far more than arrived only keep the reader waiting.
  EXPECT_FALSE(framing.Check(Reply(IC5::ID_ACTIVE_ALERTS, U8(2) + Alert(20)), IC5_REPLY_ALERTS));
  EXPECT_FALSE(framing.Check(Reply(IC5::ID_GROUP_ALERTS, U32(0xFFFFFFFF) + AlertGroup(20)), IC5_REPLY_ALERTS));
  EXPECT_FALSE(
      framing.Check(Reply(IC5::ID_LABEL_MONITOR, Text("x") + U32(0xFFFFFFF0) + "ab"), IC5_REPLY_LABEL_MONITOR));

  // Kinds outside 1 to 17 never complete.
  for (int nKind : {-1, 0, 18})
    EXPECT_FALSE(framing.Check(Reply(IC5::ID_NUMBER_OF_PRINTHEADS, U8(1)), nKind)) << nKind;
  // A reply of another id is not the one waited for.
  EXPECT_FALSE(framing.Check(Reply(IC5::ID_REMAINING_INK, U8(1) + U8(0)), IC5_REPLY_REMAINING_MAKEUP));
}

TEST(Intercom5Protocol, OnlyTheLastHeaderOfTheIdCounts) {
  TFraming framing;
  // An older complete reply does not stand in for a newer one still arriving.
  const std::string strOld = Reply(IC5::ID_PRINT_COUNT_PER_10MLS, U8(1) + U32(5));
  EXPECT_FALSE(framing.Check(strOld + Reply(IC5::ID_PRINT_COUNT_PER_10MLS, U8(1) + U16(0)),
                             IC5_REPLY_PRINT_COUNT_PER_10MLS));
  ASSERT_TRUE(framing.Check(strOld + Reply(IC5::ID_PRINT_COUNT_PER_10MLS, U8(1) + U32(6)),
                            IC5_REPLY_PRINT_COUNT_PER_10MLS));
  EXPECT_EQ(std::make_pair(13, 18), framing.Frame());

  // Alerts: an alert group reply decides alone, even when it is incomplete and the active alerts
  // behind it are whole; without one, the active alerts are taken.
  const std::string strAlerts = Reply(IC5::ID_ACTIVE_ALERTS, U8(1) + Alert(20));
  EXPECT_FALSE(framing.Check(Reply(IC5::ID_GROUP_ALERTS, U32(1)) + strAlerts, IC5_REPLY_ALERTS));
  ASSERT_TRUE(framing.Check("\x01\x02"s + strAlerts, IC5_REPLY_ALERTS));
  EXPECT_EQ(std::make_pair(6, 24), framing.Frame());
}

// Through the communicator: the reply comes in three reads and the query gets the record alone.
TEST(Intercom5Protocol, AReplySplitOverReadsReachesTheQueryAsItsRecord) {
  CFakeSystem system;
  CPortCommunicator communicator(&system, nullptr, 0, new CIComm5PortReader(&system, nullptr, nullptr), nullptr);
  const std::string strRecord = Text("first") + Text("current label");
  const std::string strReply = Reply(IC5::ID_LABEL_MONITOR, strRecord);
  system.m_dqReads = {{strReply.substr(0, 3)}, {strReply.substr(3, 9)}, {strReply.substr(12)}};
  const std::string strQuery = IC5::BuildMessage(IC5::MESSAGE_QUERY, IC5::ID_LABEL_MONITOR, {1});
  communicator.Writer().Init(strQuery.data(), static_cast<DWORD>(strQuery.size()));
  communicator.Reader().m_nExpectedState = IC5_REPLY_LABEL_MONITOR;
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  EXPECT_EQ(COMM_COMPLETE, communicator.SendRead());
  EXPECT_EQ("\x04\x01\x66\x8D\x01"s, system.m_strWritten);
  EXPECT_EQ(strRecord, communicator.GetResponse(true));
  EXPECT_TRUE(system.m_dqReads.empty());
}

}  // namespace
