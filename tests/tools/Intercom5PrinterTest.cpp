// The simulated Intercom5 printer: reply records with counts and text lengths that add up, requests
// that arrive in pieces or between print data, the job messages and print group writes, and silence.

#include "Intercom5Printer.h"
#include "PrinterConversation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using P = CIntercom5Printer;

// Most significant byte first, for example Be16(1000) gives 03 E8.
std::string Be16(WORD wValue) { return {static_cast<char>(wValue >> 8), static_cast<char>(wValue & 0xFF)}; }
// The high word goes first, so Be32(1000) gives 00 00 03 E8.
std::string Be32(DWORD dwValue) { return Be16(dwValue >> 16) + Be16(dwValue & 0xFFFF); }
// Every message begins with a four-byte header: a type byte, a fixed 0x01, and the two-byte id. In
// these tests queries use type 4 and replies type 5.
std::string Header(BYTE byType, WORD wId) { return std::string(1, static_cast<char>(byType)) + '\x01' + Be16(wId); }
std::string Query(WORD wId) { return Header(4, wId); }
// The five-byte form: the header followed by the printhead number.
std::string Query(WORD wId, BYTE byPrinthead) { return Header(4, wId) + static_cast<char>(byPrinthead); }
std::string Reply(WORD wId, const std::string& strRecord) { return Header(5, wId) + strRecord; }
// The reply to a query carries the query's id.
std::string ReplyTo(const std::string& strQuery, const std::string& strRecord) {
  // Bytes 2 and 3 of the query are its id, so the expected header keeps the id and changes only
  // the type to 5.
  return "\x05\x01" + strQuery.substr(2, 2) + strRecord;
}
// A four-byte big-endian length, then the bytes, so Block("BK") is 00 00 00 02 'B' 'K' and
// Block("") is four zero bytes.
std::string Block(const std::string& strBytes) { return Be32(static_cast<DWORD>(strBytes.size())) + strBytes; }

// Walks a reply record as the monitor reads it; every read is bounds-checked.
class CRecordReader {
public:
  explicit CRecordReader(std::string strRecord) : m_strRecord(std::move(strRecord)) {}
  // Builds the value big-endian, one byte per shift: 03 E8 gives 0x03 << 8 | 0xE8 = 1000. The cast
  // to BYTE stops a char such as 0xE8 from sign-extending into the upper bits.
  DWORD Number(size_t cbWidth) {
    DWORD dwValue = 0;
    for (char ch : Take(cbWidth)) dwValue = dwValue << 8 | static_cast<BYTE>(ch);
    return dwValue;
  }
  DWORD U8() { return Number(1); }
  DWORD U16() { return Number(2); }
  DWORD U32() { return Number(4); }
  void Skip(size_t cbSkip) { Take(cbSkip); }
  // The length field is four bytes unless stated; the firmware record uses a two-byte one.
  std::string Text(size_t cbLengthField = 4) { return Take(Number(cbLengthField)); }
  // True only when every byte has been consumed, which is how the tests show that counts and
  // lengths cover the whole record.
  bool AtEnd() const { return m_nPos == m_strRecord.size(); }

private:
  // An overrun fails the expectation but does not stop the test. substr clamps to what remains, so
  // m_nPos never passes the end and the subtraction on the line above cannot wrap.
  std::string Take(size_t cbTake) {
    EXPECT_LE(cbTake, m_strRecord.size() - m_nPos) << "past the record's end";
    std::string strTaken = m_strRecord.substr(m_nPos, cbTake);
    m_nPos += strTaken.size();
    return strTaken;
  }

  std::string m_strRecord;
  size_t m_nPos = 0;
};

// Queries whose replies are read back as records.
class Intercom5Printer : public CPrinterConversation<CIntercom5Printer> {
protected:
  // The record of the one reply to a query: the reply without its 4-byte header.
  CRecordReader Ask(const std::string& strQuery) {
    // The query is written whole, so every reply that is ready after this write belongs to it.
    Write(strQuery);
    const TReplies vecReplies = Replies();
    EXPECT_EQ(1u, vecReplies.size());
    // If there is not exactly one reply, an empty record is returned, so the caller's reads fail
    // as past the end instead of indexing a missing reply.
    if (vecReplies.size() != 1) return CRecordReader("");
    // Checks the header first; the record is everything after its four bytes.
    EXPECT_EQ(ReplyTo(strQuery, ""), vecReplies[0].substr(0, 4));
    return CRecordReader(vecReplies[0].substr(4));
  }
};

TEST_F(Intercom5Printer, FixedRecordsCarryTheSetValuesBigEndian) {
  printer.SetInk(1, {1, 100.0f, 50.0f, "BK"});
  printer.SetPrintsPer10ml(2, 1000);
  printer.SetPrintGroupState(2, 3);
  printer.SetMakeupLevel(12);
  printer.SetRemainingInkTime(0x01020304);
  printer.SetFirmwareXml("<root/>");
  // The four zero bytes that stand in each field of a record that holds nothing valid.
  const std::string strNothing(4, '\0');
  struct TCase {
    std::string strQuery;
    std::string strRecord;
  } aCases[] = {
      {Query(P::ID_NUMBER_OF_PRINTHEADS), "\x02"},
      // 100.0 is 42 C8 00 00, 50.0 is 42 48 00 00.
      {Query(P::ID_INK_INFORMATION, 1), std::string("\x01\x42\xC8\x00\x00\x42\x48\x00\x00", 9) + Block("BK")},
      // A printhead beyond the count, or 0, has nothing valid.
      {Query(P::ID_INK_INFORMATION, 3), std::string(1, '\0') + strNothing + strNothing + strNothing},
      {Query(P::ID_PRINT_COUNT_PER_10ML, 2), "\x01" + Be32(1000)},
      {Query(P::ID_PRINT_COUNT_PER_10ML, 0), std::string(1, '\0') + strNothing},
      {Query(P::ID_PRINT_GROUP_STATUS, 1), Be16(1)},
      {Query(P::ID_PRINT_GROUP_STATUS, 2), Be16(3)},
      {Query(P::ID_REMAINING_INK), std::string("\x40\x00", 2)},
      {Query(P::ID_REMAINING_MAKEUP), std::string("\x0C\x00", 2)},
      {Query(P::ID_REMAINING_INK_TIME), "\x01\x02\x03\x04"},
      {Query(P::ID_REMAINING_MAKEUP_TIME), Be32(96)},
      {Query(P::ID_INK_NAME), Block("Black 200")},
      {Query(P::ID_MAKEUP_NAME), Block("Solvent 200")},
      {Query(P::ID_FIRMWARE), Be16(7) + "<root/>"},
  };
  // Replies drains everything that is ready, so no reply can carry over into the next case.
  for (size_t nCase = 0; nCase < std::size(aCases); ++nCase) {
    Write(aCases[nCase].strQuery);
    EXPECT_EQ(TReplies{ReplyTo(aCases[nCase].strQuery, aCases[nCase].strRecord)}, Replies()) << "case " << nCase;
  }
  // Queries() keeps the order of the cases: index 2 is the third case, printhead 3; index 7 is the
  // remaining-ink query, which carries no printhead byte and is recorded with -1.
  EXPECT_EQ((P::TQuery{P::ID_INK_INFORMATION, 3}), printer.Queries()[2]);
  EXPECT_EQ((P::TQuery{P::ID_REMAINING_INK, -1}), printer.Queries()[7]);
  // Two ink information queries appear among the cases, for printheads 1 and 3.
  EXPECT_EQ(2, printer.Requests(P::ID_INK_INFORMATION));
  // 0x10000 bytes is one more than the two-byte length field of the firmware record can hold,
  // since 0xFFFF is its maximum.
  EXPECT_THROW(printer.SetFirmwareXml(std::string(0x10000, 'x')), std::length_error);
}

TEST_F(Intercom5Printer, CountsAndTextLengthsSpanTheWholeRecord) {
  printer.SetAlerts({5011, 6000});
  // The long form: a four-byte count, then for each alert its code, 28 fixed bytes and a text.
  CRecordReader groups = Ask(Query(P::ID_GROUP_ALERTS));
  ASSERT_EQ(2u, groups.U32());
  for (DWORD dwCode : {5011u, 6000u}) {
    EXPECT_EQ(dwCode, groups.U16());
    groups.Skip(12 + 12 + 4);  // six-value group, three i32, four u8
    EXPECT_EQ("Alert " + std::to_string(dwCode), groups.Text());
  }
  EXPECT_TRUE(groups.AtEnd());

  CRecordReader alerts = Ask(Query(P::ID_ACTIVE_ALERTS));
  // The short form: a one-byte count, then 17 bytes per alert, a two-byte code and 15 more.
  ASSERT_EQ(2u, alerts.U8());
  for (DWORD dwCode : {5011u, 6000u}) {
    EXPECT_EQ(dwCode, alerts.U16());
    alerts.Skip(15);
  }
  EXPECT_TRUE(alerts.AtEnd());

  // The short form counts in one byte: the first 255 alerts.
  printer.SetAlerts(std::vector<WORD>(300, 53));
  CRecordReader many = Ask(Query(P::ID_ACTIVE_ALERTS));
  ASSERT_EQ(255u, many.U8());
  // 255 entries of 17 bytes each; AtEnd then shows that nothing of the other 45 alerts was
  // written.
  many.Skip(255 * 17);
  EXPECT_TRUE(many.AtEnd());

  // The first container is left empty and still takes its full layout; only the second is checked
  // field by field.
  printer.SetBulkInks({{}, {"Bulk ink", "BLUE-5000", 1000, 999, "SN7", 2025, 3, 7}});
  CRecordReader bulk = Ask(Query(P::ID_BULK_INK_INFORMATION));
  bulk.U8();
  ASSERT_EQ(2u, bulk.U32());
  bulk.Text();  // the first container: two texts, two u32, a text, the date
  bulk.Text();
  bulk.Skip(8);
  bulk.Text();
  bulk.Skip(4);
  EXPECT_EQ("Bulk ink", bulk.Text());
  EXPECT_EQ("BLUE-5000", bulk.Text());
  EXPECT_EQ(1000u, bulk.U32());
  EXPECT_EQ(999u, bulk.U32());
  EXPECT_EQ("SN7", bulk.Text());
  EXPECT_EQ(2025u, bulk.U16());
  EXPECT_EQ(3u, bulk.U8());
  EXPECT_EQ(7u, bulk.U8());
  EXPECT_TRUE(bulk.AtEnd());

  // The three set values follow two texts and twelve fixed bytes, and 16 bytes end the record.
  printer.SetOeeStats(120, 150, 777);
  CRecordReader oee = Ask(Query(P::ID_OEE_STATS, 1));
  oee.Skip(8);
  oee.Text();
  oee.Text();
  oee.Skip(4);  // C1
  EXPECT_EQ(120u, oee.U32());
  EXPECT_EQ(150u, oee.U32());
  EXPECT_EQ(777u, oee.U32());
  oee.Skip(16);
  EXPECT_TRUE(oee.AtEnd());

  // Each entry is 16 bytes with its count at bytes 4 to 7; the expected order 10, 30, 20 shows the
  // counts are kept as set, not sorted.
  printer.SetPrintCounts({10, 30, 20});
  CRecordReader counts = Ask(Query(P::ID_PRINT_COUNT, 1));
  ASSERT_EQ(3u, counts.U32());
  for (DWORD dwCount : {10u, 30u, 20u}) {
    counts.Skip(4);
    EXPECT_EQ(dwCount, counts.U32());
    counts.Skip(8);
  }
  EXPECT_TRUE(counts.AtEnd());

  printer.SetLabelName("Pallet");
  CRecordReader label = Ask(Query(P::ID_LABEL_MONITOR, 1));
  label.Text();
  EXPECT_EQ("Pallet", label.Text());
  EXPECT_TRUE(label.AtEnd());
  // The AX form has two more texts in front of the label name.
  CRecordReader labelAx = Ask(Query(P::ID_LABEL_MONITOR_AX, 0));
  for (int n = 0; n < 3; ++n) labelAx.Text();
  EXPECT_EQ("Pallet", labelAx.Text());
  EXPECT_TRUE(labelAx.AtEnd());

  CRecordReader firmware = Ask(Query(P::ID_FIRMWARE));
  // Nothing was set here, so this reads the printer's own firmware text behind a two-byte length.
  EXPECT_NE(std::string::npos, firmware.Text(2).find("<Version ID=\"2.Main Firm\">"));
  EXPECT_TRUE(firmware.AtEnd());
}

TEST_F(Intercom5Printer, RequestsArrivingInPiecesAndBetweenPrintDataAreAnsweredOnceComplete) {
  const std::string strHeads = Reply(P::ID_NUMBER_OF_PRINTHEADS, "\x02");
  const std::string strGroup = Reply(P::ID_PRINT_GROUP_STATUS, Be16(1));
  // The job answer the printer gives when no job response was set.
  const std::string strWritten = Header(8, P::ID_JOB_1100) + '\0' + Be16(0xFFFF);
  const std::string strJob1100 = Header(7, P::ID_JOB_1100) + '\x01' + Block("label") + Block("");
  const std::string strJob1101 =
      Header(7, P::ID_JOB_1101) + '\x02' + Block("a") + Block("bc") + Be32(2) + Block("k1") + Block("v1") + Block("") + Block("v2");
  const std::string strJob1023 = Header(7, P::ID_JOB_1023) + Block("x") + Block("") + Block("yz") + '\x05';
  struct TCase {
    std::vector<std::string> vecWrites;
    TReplies vecReplies;
  } aCases[] = {
      {{"\x04", "\x01\x67", "\x2A"}, {strHeads}},
      // The printhead byte of a query comes with the next write.
      {{Query(P::ID_PRINT_GROUP_STATUS), "\x01"}, {strGroup}},
      // Print data holding message type bytes that begin no message.
      {{std::string("\x1B*\x04\x02\x07\x01\x00\x00\x06", 9), "\x01\x15", std::string("\x8A\x01\x00", 3) + Query(P::ID_NUMBER_OF_PRINTHEADS)},
       {Header(9, P::ID_PRINT_GROUP_WRITE) + '\0', strHeads}},
      // Job messages cut inside a length field, inside a block, before the pair count and the tail.
      {{strJob1100.substr(0, 7), strJob1100.substr(7, 5), strJob1100.substr(12) + "data"}, {strWritten}},
      {{strJob1101.substr(0, 20), strJob1101.substr(20, 7), strJob1101.substr(27)},
       {Header(8, P::ID_JOB_1101) + '\0' + Be16(0xFFFF)}},
      {{strJob1023.substr(0, strJob1023.size() - 1), strJob1023.substr(strJob1023.size() - 1)},
       {Header(8, P::ID_JOB_1023) + '\0' + Be16(0xFFFF)}},
      // Two requests in one write, the second cut off.
      {{Query(P::ID_NUMBER_OF_PRINTHEADS) + "\x04\x01\x6A", "\x13\x02"},
       {strHeads, Reply(P::ID_PRINT_GROUP_STATUS, Be16(1))}},
  };
  for (size_t nCase = 0; nCase < std::size(aCases); ++nCase) {
    TReplies vecReplies;
    for (const std::string& strWrite : aCases[nCase].vecWrites) {
      Write(strWrite);
      for (std::string& strReply : Replies()) vecReplies.push_back(std::move(strReply));
    }
    EXPECT_EQ(aCases[nCase].vecReplies, vecReplies) << "case " << nCase;
  }
  const std::vector<P::TJobMessage> vecMessages = printer.JobMessages();
  ASSERT_EQ(3u, vecMessages.size());
  EXPECT_EQ(strJob1100, vecMessages[0].strBytes);
  EXPECT_EQ(strJob1101, vecMessages[1].strBytes);
  EXPECT_EQ(P::ID_JOB_1023, vecMessages[2].wId);
  EXPECT_EQ(strJob1023, vecMessages[2].strBytes);
  // Cases 0, 2 and 6 each hold one number-of-printheads query.
  EXPECT_EQ(3, printer.Requests(P::ID_NUMBER_OF_PRINTHEADS));
}

TEST_F(Intercom5Printer, JobMessagesAndPrintGroupWritesAreAnsweredAsSet) {
  const std::string strJob1009 = Header(7, P::ID_JOB_1009) + Block("a") + Block("b");
  const std::string strJob1100 = Header(7, P::ID_JOB_1100) + '\x01' + Block("a") + Block("b");
  // The job answer for every job that has no answer of its own. With no second value, the answer
  // ends after its result byte, as the 1009 answer shows.
  printer.SetJobResponse({3, std::nullopt});
  printer.SetJobResponse(P::ID_JOB_1100, {0, 1});
  printer.SetPrintGroupResult(P::PRINT_GROUP_START, 7);
  // Two print group writes for group 2, whose last byte is 0 and then 1, around two job messages,
  // all in a single write. The answers come back in the order of the requests.
  Write(std::string("\x06\x01\x15\x8A\x02\x00", 6) + strJob1009 + strJob1100 + "\x06\x01\x15\x8A\x02\x01");
  EXPECT_EQ((TReplies{std::string("\x09\x01\x15\x8A\x00", 5), Header(8, P::ID_JOB_1009) + '\x03',
                      Header(8, P::ID_JOB_1100) + '\0' + Be16(1), std::string("\x09\x01\x15\x8A\x07", 5)}),
            Replies());
  // Recorded as STOP for last byte 0 and START for 1. The START answer carries the set result 7;
  // the STOP answer carries 0.
  EXPECT_EQ((std::vector<P::TPrintGroupWrite>{{2, P::PRINT_GROUP_STOP}, {2, P::PRINT_GROUP_START}}),
            printer.PrintGroupWrites());
  EXPECT_EQ(2, printer.Requests(P::ID_PRINT_GROUP_WRITE));
  EXPECT_EQ(1, printer.Requests(P::ID_JOB_1100));
  // Job messages and print group writes are counted as requests but never listed as queries.
  EXPECT_TRUE(printer.Queries().empty());
}

TEST_F(Intercom5Printer, ASilentPrinterAnswersWhatItHeldOnceItSpeaks) {
  printer.SetSilent(true);
  // While silent, the printer still parses and counts requests; it only holds back the replies.
  Write(Query(P::ID_NUMBER_OF_PRINTHEADS) + Query(P::ID_PRINT_GROUP_STATUS, 1));
  EXPECT_EQ(TReplies{}, Replies());
  EXPECT_EQ(1, printer.Requests(P::ID_PRINT_GROUP_STATUS));
  printer.SetSilent(false);
  // The held replies come out in the order of their requests once the printer speaks, with no
  // further write.
  EXPECT_EQ((TReplies{Reply(P::ID_NUMBER_OF_PRINTHEADS, "\x02"), Reply(P::ID_PRINT_GROUP_STATUS, Be16(1))}), Replies());
}

}  // namespace
