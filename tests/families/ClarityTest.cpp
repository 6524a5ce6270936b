// Clarity printers at unit level: the frame format, the reply reader, the parsers of the supply,
// version and fault replies, the job stream's command lengths, and the job-stream exchanges of the
// handler over a fake seam (the item list in blocks, the printer that stops answering).
#include <gtest/gtest.h>

#include "ClarityPrinter.h"
#include "FakeSystem.h"
#include "FamilyTestHelpers.h"
#include "StatusBlockWriter.h"
#include "StatusResult.h"
#include "StatusTexts.h"
#include "TestHandler.h"
#include "direct/clarity/CClarityPortReader.h"
#include "direct/clarity/ClarityFaults.h"
#include "direct/clarity/ClarityFrame.h"
#include "direct/clarity/ClaritySupplies.h"
#include "direct/clarity/TParseHandlerVJ_Clarity.h"
#include "direct/clarity/TVJ_ClarityPrinterHandlerClass.h"

namespace {

using namespace std::string_literals;

// Turns text with two hex digits in every three characters into bytes, e.g. "0F 10 " gives 0x0F
// then 0x10. The separator after the last pair may be left out, since the loop only needs the two
// digits to fit.
std::string Hex(const std::string& strHex) {
  std::string strBytes;
  for (size_t i = 0; i + 1 < strHex.size(); i += 3)
    strBytes += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
  return strBytes;
}

// Little-endian word: 0x1234 gives the bytes 0x34 then 0x12. U32 below puts the low word first, so
// 5 becomes 05 00 00 00.
std::string U16(unsigned nValue) { return {static_cast<char>(nValue & 0xFF), static_cast<char>(nValue >> 8)}; }
std::string U32(unsigned nValue) { return U16(nValue & 0xFFFF) + U16(nValue >> 16); }

// CRC of this 20-byte payload is 0x9365, and it closes the frame low byte first (65 93). The
// length byte 0x20 is 10 header bytes + 20 payload bytes + 2 CRC bytes.
TEST(ClarityFrame, CrcChecksumAndTheStatusRequest) {
  const std::string strPayload = Hex("32 50 14 00 00 00 07 00 00 00 00 00 02 80 00 00 00 00 00 00 ");
  EXPECT_EQ(0x9365, ClarityCrc(reinterpret_cast<const BYTE*>(strPayload.data()), strPayload.size()));
  EXPECT_EQ(Hex("A5 17 0A 00 00 00 00 00 E4 55 "), ClarityHeaderFrame(CLARITY_KIND_ACK, 0));
  EXPECT_EQ(Hex("A5 13 16 00 00 00 00 00 E4 4D 01 50 0A 00 00 00 01 00 01 00 77 19 "),
            BuildClarityFrame(CLARITY_KIND_REQUEST, Hex("01 50 0A 00 00 00 01 00 01 00 ")));
  EXPECT_EQ(Hex("A5 13 20 00 04 00 00 00 E4 3F ") + strPayload + Hex("65 93 "),
            BuildClarityFrame(CLARITY_KIND_REQUEST, strPayload, 4));
  // The simulator builds its frames on its own: both agree.
  EXPECT_EQ(CClarityPrinter::Frame(0x13, strPayload, 4), BuildClarityFrame(CLARITY_KIND_REQUEST, strPayload, 4));
}

TEST(ClarityReader, FramesThatEndAWait) {
  const std::string strAsk = CClarityPrinter::Frame(0x43, "", 0x2211);
  const std::string strShort = CClarityPrinter::Frame(0x13, "");
  // The s suffix keeps the two zero bytes; a plain literal would end at its first zero and add
  // nothing.
  std::string strShort12 = strShort + "\0\0"s;
  // The third byte holds the claimed frame length, as in the CRC test's frames. Each variant is
  // named after the length it claims.
  strShort12[2] = 12;
  std::string strShort18 = strShort + std::string(8, '\0');
  strShort18[2] = 18;
  const struct {
    std::string strData;
    int nExpected;
    bool bEnds;
  } cases[] = {
      {strAsk + "xyz", -1, true},  // a 'C' frame followed by 3 stray bytes
      {strShort12, 0, false},      // 0x13 has no bit of 0x0C
      {strShort12, 1, false},
      {strShort12, -1, false},
      {strShort18, 1, true},  // both low bits of 0x13 in an 18-byte frame
      {CClarityPrinter::Frame(0x17, ""), 0, true},
      {CClarityPrinter::Frame(0x17, ""), 1, false},
      {strShort18.substr(0, 17), 1, false},  // not all of it yet
  };
  // Each case feeds one buffer with one expectation value and checks only whether the reader takes
  // it as a complete reply.
  for (const auto& c : cases) EXPECT_EQ(c.bEnds, ReaderRecognises<CClarityPortReader>(c.strData, c.nExpected));

  // A frame that claims no length ends the search instead of finding itself for ever.
  std::string strEmpty = CClarityPrinter::Frame(0x13, "");
  // Both length bytes are cleared, so the frame claims zero bytes.
  strEmpty[2] = 0;
  strEmpty[3] = 0;
  EXPECT_FALSE(ReaderRecognises<CClarityPortReader>(strEmpty, 0));
  // Stray bytes ahead and a second zero-length frame behind still give no match.
  EXPECT_FALSE(ReaderRecognises<CClarityPortReader>("ab" + strEmpty + strEmpty, 0));

  // Two frames: the frame runs from the first to the end of the second.
  CClarityPortReader reader(nullptr, nullptr, nullptr);
  // The two stray bytes ahead fall outside the returned frame. No frame at all reads as "none" and
  // fails the comparison.
  EXPECT_EQ(strAsk + strShort18, ReaderFrame(reader, "zz" + strAsk + strShort18, 1).value_or("none"));
}

TEST(ClarityReader, APollReplyIsCompleteWithItsWholeFrame) {
  // Same layout as PollReply below: a word, 6 zero bytes, echo 1, data length 4, then the 4 data
  // bytes the length claims.
  const std::string strReply =
      CClarityPrinter::Frame(0x13, U16(0x5002) + std::string(6, '\0') + U16(1) + U16(4) + U32(2));
  CClarityPortReader reader(nullptr, nullptr, nullptr);
  const int nPoll = CClarityPortReader::EXPECT_POLL_REPLY;
  EXPECT_FALSE(ReaderFrame(reader, strReply.substr(0, 9), nPoll).has_value());  // the header alone
  // One byte short of the whole frame is still incomplete.
  EXPECT_FALSE(ReaderFrame(reader, strReply.substr(0, strReply.size() - 1), nPoll).has_value());
  // Bytes before and after the frame are left out of the result.
  EXPECT_EQ(strReply, ReaderFrame(reader, "\x01\x02" + strReply + "tail", nPoll).value_or("none"));
}

TEST(ClaritySupplies, DatesAndMinutes) {
  // Day comes first: 1/2/23 reads as the first of February, with the two-digit year widened to
  // 2023.
  EXPECT_EQ(L"2023-02-01", ConvertDayMonthYear(L"1/2/23"));
  EXPECT_EQ(L"2024-12-31", ConvertDayMonthYear(L"31/12/2024"));
  for (const wchar_t* psz : {L"", L"-", L"1/2/", L"1-2-2023"}) EXPECT_EQ(L"", ConvertDayMonthYear(psz)) << psz;
  // The time in front of the stamp is dropped and only its day-first date is converted.
  EXPECT_EQ(L"2024-12-31", ConvertStampedDate(L"12:00:00 31/12/2024"));
  EXPECT_EQ(L"", ConvertStampedDate(L"12:00:00 1/1"));  // shorter than a stamp
  EXPECT_EQ(L"", ConvertStampedDate(L""));
  // Hours and minutes add up: 3 * 60 + 20 = 200. A dash or empty text counts 0.
  EXPECT_EQ(200, ParseRemainingMinutes(L"3h 20m"));
  EXPECT_EQ(180, ParseRemainingMinutes(L"3h"));
  EXPECT_EQ(0, ParseRemainingMinutes(L"-"));
  EXPECT_EQ(0, ParseRemainingMinutes(L""));
}

TEST(ClaritySupplies, LevelsUsageAndTheSimulatorsNamedValues) {
  const std::string strXml =
      "<Supplies><Supply type=\"Ink\"><level></level></Supply>"
      "<Supply type=\"Ink\"><level>42</level><usage>0.5</usage><totalusage>0</totalusage>"
      "<lastchanged>10:11:12 05/06/2024</lastchanged></Supply>"
      "<Supply type=\"Ink\"><level>7</level></Supply><Supply type=\"Ribbon\"><level>abc</level></Supply></Supplies>";
  TPrinterStatus status{};
  TStatusResult result;
  // Only supplies typed Ink are read. The level lands in slot 19 as 10000 + level and also in the
  // result.
  ParseClaritySupplies(19, strXml, status, {L"Ink"}, result, 41);
  // 42 comes from the second Ink entry. The first has an empty level, and the later 7 does not
  // replace it.
  EXPECT_EQ(10042, CStatusBlockWriter::WideSlot(status, 19));
  EXPECT_EQ(42, result.GetConsumableLevel(Ink).m_value.m_nValue);
  bool bRate = false, bTotal = false;
  for (const TConsumableParameter& p : result.GetConsumableValues(Ink)) {
    if (p.m_eParameter == ConsumptionRate) {
      bRate = true;
      EXPECT_DOUBLE_EQ(0.5, p.m_value.m_dValue);
      EXPECT_EQ(UNIT_PICOLITRES_PER_PRINT, p.m_value.m_eUnit);
    }
    if (p.m_eParameter == ChangeDate) {
      // The stamp 10:11:12 05/06/2024 keeps only its day-first date.
      EXPECT_EQ(L"2024-06-05", p.m_value.m_strDate);
    }
    bTotal |= p.m_eParameter == ConsumptionValue;
  }
  EXPECT_TRUE(bRate);
  EXPECT_FALSE(bTotal);  // "0" stores nothing

  TStatusResult ribbon;
  // The same status is reused, so the Ribbon level overwrites slot 19.
  ParseClaritySupplies(19, strXml, status, {L"Ribbon"}, ribbon, 53);
  EXPECT_EQ(10000, CStatusBlockWriter::WideSlot(status, 19));  // a level abc counts 0

  // Simulator form: Names and Values pair by position, the last Name is the supply's own, and
  // Level holds its level.
  const std::string strSimulator =
      "<Supplies><Supply><Name>Part Number</Name><Name>Volume remaining (ml)</Name><Name>Time remaining (est)</Name>"
      "<Name>Expiry Date</Name><Name>Ink</Name><Level>55</Level>"
      "<Value>P-1</Value><Value>250</Value><Value>3h 20m</Value><Value>1/2/23</Value></Supply></Supplies>";
  TStatusResult sim;
  // With two names the Ink level is expected in slot 18, one below the slot passed.
  ParseClaritySupplies(19, strSimulator, status, {L"Makeup", L"Ink"}, sim, 77);
  EXPECT_EQ(10055, CStatusBlockWriter::WideSlot(status, 18));
  std::wstring strValues;
  for (const TConsumableParameter& p : sim.GetConsumableValues(Ink))
    strValues += std::to_wstring(p.m_eParameter) + L"=" + p.m_value.ToString() + L";";
  // Expected order: the expiry date, the part number, the volume, the remaining time as minutes
  // (3h 20m = 200), then the level 55.
  EXPECT_EQ(L"2=2023-02-01;4=P-1;21=250;22=200;1=55;", strValues);
}

TEST(ClaritySupplies, TheVersion) {
  const struct {
    std::string strXml;
    std::wstring strVersion;
  } cases[] = {
      {"<Version><C Name=\"Clarity\"><V Name=\"Version\">1.2</V></C><C Name=\"Clarity\"><V "
       "Name=\"Version\">1.3</V></C></Version>",
       L"1.3"},
      {"<Version><Build><BuildString>B-7</BuildString></Build></Version>", L"B-7"},
      {"<Other/>", L""},
  };
  // Each case parses into a fresh result. Of two Clarity components the later one's version is
  // kept, a build string stands in when no component is there, and an unknown root leaves the
  // version empty.
  for (const auto& c : cases) {
    TStatusResult result;
    ParseClarityVersion(c.strXml, result);
    EXPECT_EQ(c.strVersion, result.GetValue(FirmwareVersion).m_value.m_strValue) << c.strXml;
  }
}

// Wraps a test handler over the fake system. The id goes to the handler, and a document is started
// so that every job-stream call below runs inside a job.
struct TClarityHandler {
  explicit TClarityHandler(DWORD dwId = 41) : test(dwId) {
    test.pHandler->SetId(dwId);
    // The info block is a DOC_INFO_1W naming the document Labels. Its fields are non-const
    // pointers, hence the casts.
    DOC_INFO_1W info{const_cast<LPWSTR>(L"Labels"), nullptr, nullptr};
    Handler().StartDocument(const_cast<LPWSTR>(L"Label Printer"), 1, 1, reinterpret_cast<LPBYTE>(&info));
  }
  TVJ_ClarityPrinterHandlerClass& Handler() { return *test.pHandler; }
  CFakeSystem& System() { return *test.pSystem; }
  // Empty when no text was ever posted, so tests can check that a job text was cleared.
  std::wstring LastText() { return System().m_vecStatusTexts.empty() ? L"" : System().m_vecStatusTexts.back(); }
  // Casts the handler's parse handler to the Clarity parser to reach its flags.
  TParseHandlerVJ_Clarity& Parser() { return *static_cast<TParseHandlerVJ_Clarity*>(Handler().ParseHandler()); }
  // SendToPrinter takes a non-const buffer, so the data is copied. Success needs both a true
  // return and every byte counted as written.
  bool Send(const std::string& strData) {
    DWORD cbWritten = 0;
    std::string strCopy = strData;
    return Handler().SendToPrinter(reinterpret_cast<LPBYTE>(strCopy.data()), static_cast<DWORD>(strCopy.size()),
                                   &cbWritten, 10, 0, nullptr) &&
           cbWritten == strData.size();
  }
  // The function called until its result word is 1 (at most nMaxCalls times): its last return.
  DWORD CallUntilDone(DWORD dwFunction, DWORD dwCommand, int nMaxCalls = 200) {
    DWORD dwReturn = 0;
    for (int i = 0; i < nMaxCalls; ++i) {
      // The result word is reset to 1 each round, so a call that leaves it alone counts as done.
      DWORD dwResult = 1, dwHandled = 0;
      dwReturn = Handler().OnCallFunction(dwFunction, dwCommand, 2, &dwResult, &dwHandled);
      if (dwResult) return dwReturn;
    }
    // Records the failure but still returns, so the test goes on with the last return value.
    ADD_FAILURE() << "no end after " << nMaxCalls << " calls";
    return dwReturn;
  }
  TTestHandler<TVJ_ClarityPrinterHandlerClass> test;
};

// Poll reply: word 0x5002, 6 zero bytes, the echoed word, the claimed data length, then the data,
// which may be shorter than claimed.
std::string PollReply(unsigned wEcho, unsigned wLength, const std::string& strData) {
  return CClarityPrinter::Frame(0x13, U16(0x5002) + std::string(6, '\0') + U16(wEcho) + U16(wLength) + strData);
}

// The poll's first states over replies cut after their header, with a data length beyond their
// bytes, and a current job echoed as 3 (narrow text) whose date words did not all come.
TEST(ClarityPoll, RepliesAreReadWithinTheirBytes) {
  TClarityHandler clarity;
  // Claims 0xFFFF data bytes but carries 4.
  const std::string strFlags = PollReply(1, 0xFFFF, U32(5));
  // Delivered in two reads split after 9 bytes, so the reader must wait for the rest of one reply.
  clarity.System().m_dqReads.push_back({strFlags.substr(0, 9)});
  clarity.System().m_dqReads.push_back({strFlags.substr(9)});
  clarity.System().m_dqReads.push_back({PollReply(4101, 0, "")});
  // 15 data bytes under a claimed 40: a count of 3, the name, 8 zero bytes and a word of 12, so
  // the date words run out.
  clarity.System().m_dqReads.push_back({PollReply(3, 40, U16(3) + "JOB" + std::string(8, '\0') + U16(12))});
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwFlags = 0, dwDone = 0;
  // Six steps over four queued replies, each expected to return 1. The streamed index names a
  // failing step.
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(1,
              clarity.Handler().PollStep(dwFlags, status, dwDone, TVJ_ClarityPrinterHandlerClass::POLL_STATUS, result))
        << i;
  EXPECT_EQ(5u, dwFlags);
  EXPECT_EQ(999, status.nStatusCode);
  EXPECT_EQ(OPERATION_OFFLINE, result.m_eOperationState);
  ASSERT_EQ(1u, result.m_vecStatus.size());
  EXPECT_EQ(Shutdown, result.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"JOB", result.GetValue(CurrentJob).m_value.m_strValue);
  EXPECT_STREQ("JOB", status.szJobName);
  // The selection date stays undefined because its words never came.
  EXPECT_EQ(VALUE_TYPE_UNDEFINED, result.GetValue(JobSelectionDate).m_value.m_eValueType);
  EXPECT_EQ(0u, dwDone);
}

// Faults first, then warnings, under one Errors root.
std::string FaultsXml(const std::string& strFaults, const std::string& strWarnings) {
  return "<Errors><Faults>" + strFaults + "</Faults><Warnings>" + strWarnings + "</Warnings></Errors>";
}

// The printer's name of status id 449: its identifier without the family prefix.
std::string Key449() {
  const std::wstring strName = EStatusIDToString(449);
  std::string strKey;
  // Copies from the seventh character on, one byte per wide character.
  for (size_t i = 6; i < strName.size(); ++i) strKey += static_cast<char>(strName[i]);
  return strKey;
}

TEST(ClarityFaults, ThePrintheadFaultAndTheJobText) {
  TClarityHandler clarity;
  TPrinterStatus status{};
  TStatusResult result;
  // The digit in PHD1 is normalised to x (see TheTableAndItsKeys) so the name finds its row.
  ParseClarityFaults(clarity.Handler(), result, FaultsXml("<F Name=\"PHD1NoPrintHead\">Printhead absent</F>", ""),
                     status);
  ASSERT_EQ(1u, result.m_vecStatus.size());
  EXPECT_EQ(PrintheadMissing, result.m_vecStatus[0].m_eID);
  EXPECT_EQ(STATUS_TYPE_ERROR, result.m_vecStatus[0].m_eType);
  EXPECT_EQ(L"Printhead absent", result.m_vecStatus[0].m_strHardwareDescription);
  // Slot 1 takes the row's code, and the job text lists the error's message.
  EXPECT_EQ(5208, CStatusBlockWriter::WideSlot(status, 1));
  EXPECT_EQ(L"Errors: No printhead connected.", clarity.LastText());

  // Warnings follow the faults; the rows of 449 to 452 stay errors; unknown names keep their text.
  TStatusResult mixed;
  ParseClarityFaults(clarity.Handler(), mixed,
                     FaultsXml("<F Name=\"Mystery\">odd</F>", "<W Name=\"LowRibbon\">low</W><W Name=\"" + Key449() +
                                                                  "\">x</W><W Name=\"Other\">y</W>"),
                     status);
  ASSERT_EQ(4u, mixed.m_vecStatus.size());
  EXPECT_EQ(UnknownError, mixed.m_vecStatus[0].m_eID);
  EXPECT_EQ(STATUS_TYPE_WARNING, mixed.m_vecStatus[1].m_eType);
  EXPECT_EQ(STATUS_TYPE_ERROR, mixed.m_vecStatus[2].m_eType);
  // The entry for 449 keeps the error type although it came as a warning.
  EXPECT_EQ(static_cast<EStatusID>(449), mixed.m_vecStatus[2].m_eID);
  EXPECT_EQ(UnknownWarning, mixed.m_vecStatus[3].m_eID);
  // Four entries but only two codes: slots 1 and 2 are filled and slot 3 reads 0.
  EXPECT_EQ(3012, CStatusBlockWriter::WideSlot(status, 1));
  EXPECT_EQ(4041, CStatusBlockWriter::WideSlot(status, 2));
  EXPECT_EQ(0, CStatusBlockWriter::WideSlot(status, 3));

  // No entries: the codes and the job text are cleared.
  TStatusResult none;
  // No Faults or Warnings element at all still clears the codes left by the parse above and the
  // job text.
  ParseClarityFaults(clarity.Handler(), none, "<Errors/>", status);
  EXPECT_EQ(0, CStatusBlockWriter::WideSlot(status, 1));
  EXPECT_EQ(L"", clarity.LastText());
}

TEST(ClarityFaults, TwentyEntriesFillSeventeenSlots) {
  // The two handler ids give different slot counts: 73 fills 15 slots and 41 fills 17.
  for (DWORD dwId : {41u, 73u}) {
    TClarityHandler clarity(dwId);
    TPrinterStatus status{};
    // Slots 16 to 19 are prefilled with 10101 to show which of them the parse writes.
    for (size_t nSlot = 16; nSlot < 20; ++nSlot) CStatusBlockWriter::WriteWideSlot(status, nSlot, 10101);
    std::string strFaults;
    for (int i = 0; i < 20; ++i) strFaults += "<F Name=\"LowInk\">low</F>";
    TStatusResult result;
    // All 20 entries stay in the result; only the slot count is capped.
    ParseClarityFaults(clarity.Handler(), result, FaultsXml(strFaults, ""), status);
    EXPECT_EQ(20u, result.m_vecStatus.size());
    const size_t nLast = dwId == 73 ? 15 : 17;
    for (size_t nSlot = 1; nSlot <= nLast; ++nSlot) EXPECT_EQ(4001, CStatusBlockWriter::WideSlot(status, nSlot));
    for (size_t nSlot = nLast + 1; nSlot < 20; ++nSlot) EXPECT_EQ(10101, CStatusBlockWriter::WideSlot(status, nSlot));
  }
}

TEST(ClarityFaults, TheTableAndItsKeys) {
  EXPECT_EQ(1695u, g_ClarityFaultTable.size());
  const TClarityFaultRow& laser = g_ClarityFaultTable.at(L"LaserWarning00001");
  EXPECT_EQ(1, laser.wCode);
  EXPECT_EQ(32767, g_ClarityFaultTable.at(L"MaximumNumberOfUserFieldsExceeded").wCode);
  // A digit after PHD, GRPPHD or SLAVE becomes x, so every head or unit number shares one row.
  EXPECT_EQ(L"PHDxNoPrintHead", NormaliseClarityFaultKey(L"PHD1NoPrintHead"));
  EXPECT_EQ(L"GRPPHDxInkLowBPP", NormaliseClarityFaultKey(L"GRPPHD2InkLowBPP"));
  EXPECT_EQ(L"SLAVExFault", NormaliseClarityFaultKey(L"SLAVE3Fault"));
  // Bare prefixes and an empty key come back unchanged.
  for (const wchar_t* psz : {L"PHD", L"SLAVE", L"GRPPHD", L""}) EXPECT_EQ(psz, NormaliseClarityFaultKey(psz));
}

TEST(ClarityJobStream, CommandLengths) {
  TParseHandlerVJ_Clarity parser;
  parser.RegisterCommands();
  const std::string strFrame = BuildClarityFrame(0x13, std::string(10, 'p'));  // 22 bytes
  const struct {
    size_t nBytes;
    bool bKnown;
    DWORD dwLength;
  } cases[] = {{3, false, 0}, {5, true, 22}, {22, true, 22}};
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    EXPECT_EQ(c.bKnown,
              parser.GetCommandLength(reinterpret_cast<const BYTE*>(strFrame.data()), static_cast<DWORD>(c.nBytes),
                                      TParseHandlerVJ_Clarity::COMMAND_FRAME, dwLength))
        << c.nBytes;
    if (c.bKnown) {
      EXPECT_EQ(c.dwLength, dwLength) << c.nBytes;
    }
  }
  // A frame that claims less than its header is its header.
  std::string strZero = strFrame;
  // A claimed length of 0 gives 10, the header size, not zero.
  strZero[2] = 0;
  DWORD dwLength = 0;
  ASSERT_TRUE(parser.GetCommandLength(reinterpret_cast<const BYTE*>(strZero.data()), 22,
                                      TParseHandlerVJ_Clarity::COMMAND_FRAME, dwLength));
  EXPECT_EQ(10u, dwLength);
  // Item data: the head alone while they are sent, all of it when not.
  const std::string strItemData = "\x1B##\x11"s + U32(5) + "ITEMS";
  ASSERT_TRUE(parser.GetCommandLength(reinterpret_cast<const BYTE*>(strItemData.data()), 13,
                                      TParseHandlerVJ_Clarity::COMMAND_ITEM_DATA, dwLength));
  EXPECT_EQ(8u, dwLength);
  // With the flag cleared, as an item list exchange leaves it (see AnItemListOverSeveralBlocks),
  // the data is taken whole.
  parser.m_bSendItemData = 0;
  ASSERT_TRUE(parser.GetCommandLength(reinterpret_cast<const BYTE*>(strItemData.data()), 13,
                                      TParseHandlerVJ_Clarity::COMMAND_ITEM_DATA, dwLength));
  EXPECT_EQ(13u, dwLength);
}

// Command 0x10 with a U16 byte count, then the names.
std::string ItemListCommand(const std::string& strNames) {
  return "\x1B##\x10"s + U16(static_cast<unsigned>(strNames.size())) + strNames;
}

// UTF-16 little-endian, two bytes per character.
std::string Utf16(const std::wstring& strText) {
  std::string strBytes;
  for (wchar_t ch : strText) strBytes += U16(ch);
  return strBytes;
}

TEST(ClarityJobStream, AnItemListOverSeveralBlocks) {
  TClarityHandler clarity;
  // Names of 7 + 6 characters, each block closed by a mark that is not a name's.
  const std::string strFirst = CClarityPrinter::Frame(
      0x13, U16(0x5004) + std::string(6, '\0') + U32(2 * 13 + 2) + U16(0) + U16(0) + Utf16(L"logo|ab;") + U16(0), 4);
  // The second block is a 0x11 frame holding the rest of the names and a closing zero word.
  const std::string strSecond = CClarityPrinter::Frame(0x11, Utf16(L"font|c;") + U16(0), 4);
  clarity.System().m_dqReads.push_back({strFirst.substr(0, 15)});  // a block in two reads
  clarity.System().m_dqReads.push_back({strFirst.substr(15)});
  clarity.System().m_dqReads.push_back({strSecond});
  ASSERT_TRUE(clarity.Send(ItemListCommand("LOGO|Font")));
  // Repeated calls read both blocks and answer each one.
  EXPECT_EQ(1u, clarity.CallUntilDone(TParseHandlerVJ_Clarity::FUNCTION_ITEM_LIST, 16));
  // Expected cleared, so GetCommandLength then takes item data whole.
  EXPECT_EQ(0u, clarity.Parser().m_bSendItemData);
  const std::string& strWritten = clarity.System().m_strWritten;
  // 52 bytes: the 32-byte request frame, then two 10-byte acknowledgements at offsets 32 and 42.
  ASSERT_GE(strWritten.size(), 52u);
  EXPECT_EQ(Hex("A5 13 20 00 04 00 00 00 E4 3F "), strWritten.substr(0, 10));
  EXPECT_EQ(ClarityHeaderFrame(CLARITY_KIND_ACK_MORE, 4), strWritten.substr(32, 10));
  // The final acknowledgement carries 1 in its high word; the more-data one does not.
  EXPECT_EQ(ClarityHeaderFrame(CLARITY_KIND_ACK, 4 | (1u << 16)), strWritten.substr(42, 10));
}

TEST(ClarityJobStream, AnEmptyItemListLetsTheJobGoOn) {
  TClarityHandler clarity;
  ASSERT_TRUE(clarity.Send(ItemListCommand("")));
  DWORD dwResult = 0, dwHandled = 0;
  EXPECT_EQ(
      1u, clarity.Handler().OnCallFunction(TParseHandlerVJ_Clarity::FUNCTION_ITEM_LIST, 16, 2, &dwResult, &dwHandled));
  EXPECT_EQ(1u, dwResult);
  EXPECT_TRUE(clarity.System().m_strWritten.empty());
}

// A refused frame fails the job; what follows is reported written without reaching the printer,
// and its frames wait for no answer.
TEST(ClarityJobStream, ARefusedFrameDropsTheRestOfTheJob) {
  TClarityHandler clarity;
  // A request frame for the printer; its answer is the 0x1B frame queued next.
  ASSERT_TRUE(clarity.Send(BuildClarityFrame(0x13, "request")));
  clarity.System().m_dqReads.push_back({CClarityPrinter::Frame(0x1B, U16(0) + U32(6))});
  DWORD dwResult = 1, dwHandled = 0;
  // The call returns 0 for the refusal while the result word still reads done.
  EXPECT_EQ(0u, clarity.Handler().OnCallFunction(TParseHandlerVJ_Clarity::FUNCTION_FRAME,
                                                 TParseHandlerVJ_Clarity::COMMAND_ACK_FRAME, 1, &dwResult, &dwHandled));
  EXPECT_EQ(1u, dwResult);
  EXPECT_EQ(L"Printing failed", clarity.LastText());
  const size_t cbBefore = clarity.System().m_strWritten.size();
  // Later data is accepted in full but reaches no printer.
  EXPECT_TRUE(clarity.Send(ClarityHeaderFrame(0x17, 0)));
  EXPECT_TRUE(clarity.Send("LABEL"));
  EXPECT_EQ(cbBefore, clarity.System().m_strWritten.size());
  // The fake clock must not move: a dropped frame waits for no answer, and a single call ends it.
  const DWORD dwTick = clarity.System().m_dwTick;
  EXPECT_EQ(1u,
            clarity.CallUntilDone(TParseHandlerVJ_Clarity::FUNCTION_FRAME, TParseHandlerVJ_Clarity::COMMAND_FRAME, 1));
  EXPECT_EQ(dwTick, clarity.System().m_dwTick);
}

// The printer stops answering: after 20000 ms the job fails and its rest is dropped.
TEST(ClarityJobStream, TheHandshakeEndsAfterTwentySeconds) {
  TClarityHandler clarity;
  // No reply is queued, so the handler's wait runs on the fake clock.
  ASSERT_TRUE(clarity.Send(BuildClarityFrame(0x11, "data")));
  const DWORD dwStart = clarity.System().m_dwTick;
  EXPECT_EQ(1u, clarity.CallUntilDone(TParseHandlerVJ_Clarity::FUNCTION_FRAME, TParseHandlerVJ_Clarity::COMMAND_FRAME,
                                      100000));
  EXPECT_GT(clarity.System().m_dwTick - dwStart, 20000u);
  // The failure comes past 20000 ms but well before 45000 ms.
  EXPECT_LT(clarity.System().m_dwTick - dwStart, 45000u);
  EXPECT_EQ(L"Printing failed - Not Accessible.", clarity.LastText());
  const size_t cbBefore = clarity.System().m_strWritten.size();
  EXPECT_TRUE(clarity.Send("LABEL"));
  EXPECT_EQ(cbBefore, clarity.System().m_strWritten.size());
}

}  // namespace
