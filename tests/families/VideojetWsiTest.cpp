// Videojet WSI ink-jet printers: the frame reader, the reply parsers, the status chains and the
// status block at unit level, and a simulated printer behind the real DLL for the status and for
// jobs of WSI frames with their acknowledgements.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "TestHandler.h"
#include "VideojetWsiPrinter.h"
#include "framed/vjwsi/CWSICommandSenders.h"
#include "framed/vjwsi/TParseHandlerVJ_Wsi.h"
#include "framed/vjwsi/TVJ_WsiPrinterHandlerClass.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

using namespace std::string_literals;
using namespace DriverRecords;

// The direction byte sits at offset 5 of a frame. The tests use 0x12 for replies, 0x11 for job
// frames and 0x13 for requests.
constexpr BYTE REPLY = 0x12;
constexpr BYTE JOB = 0x11;

std::string Reply(const std::string& strLetters, const std::string& strData) {
  return CVideojetWsiPrinter::Frame(strLetters, REPLY, strData);
}
// A digit is one byte, 0x1C plus its value, so 0 is 0x1C and 3 is 0x1F. Digits2 splits a value
// into hundreds and remainder: 64 becomes Digit(0) then Digit(64).
std::string Digit(unsigned nDigit) { return std::string(1, static_cast<char>(0x1C + nDigit)); }
std::string Digits2(unsigned nValue) { return Digit(nValue / 100) + Digit(nValue % 100); }
// A counted text is a length digit followed by the characters, so "AB" becomes 0x1E 'A' 'B'.
std::string Text(const std::string& strText) { return Digit(static_cast<unsigned>(strText.size())) + strText; }

// A U6 job frame (a user field) and an M6 job frame of a mode and a name.
std::string U6(const std::string& strName) {
  return CVideojetWsiPrinter::Frame("U6", JOB,
                                    Digit(static_cast<unsigned>(strName.size())) + CVideojetWsiPrinter::Cells(strName));
}
std::string M6(BYTE byMode, const std::string& strName) {
  // An M6 frame holds three zero digits, the mode digit and thirteen zero digits, then the name's
  // length as two digits and the name's cells.
  return CVideojetWsiPrinter::Frame("M6", JOB,
                                    std::string(3, '\x1C') + Digit(byMode) + std::string(13, '\x1C') +
                                        Digits2(static_cast<unsigned>(strName.size())) +
                                        CVideojetWsiPrinter::Cells(strName));
}
std::string JobFrame(const std::string& strLetters) { return CVideojetWsiPrinter::Frame(strLetters, JOB, "\x1C\x1D"); }

// The reader takes the awaited query as an int, so the enum is cast before it is passed.
bool Recognises(const std::string& strData, EWSI_CS eState, std::string* pstrFrame = nullptr) {
  return ReaderRecognises<CWsiPortReader>(strData, static_cast<int>(eState), pstrFrame);
}

// A reply frame has nine header bytes: bytes 3 and 4 are the letters, byte 5 the direction, bytes
// 6 and 7 the length and byte 8 the STX. The data follows, then ETX, then two trailer bytes. With
// two data bytes that makes 14 in all, ETX at 11. The reader needs the whole frame, the letters of
// the query in progress and the reply direction. Of several replies, the last one wins.
TEST(WsiReader, FindsTheLastWholeReplyOfTheAwaitedQuery) {
  // L = 2: ETX at offset 11, two trailer bytes behind it.
  const std::string strShort = Reply("S1", "\x1C\x1D");
  ASSERT_EQ(14u, strShort.size());
  ASSERT_EQ('\x03', strShort[11]);
  EXPECT_TRUE(Recognises(strShort, EWSI_CS::Status));
  // Twelve bytes reach the ETX but not the trailer.
  EXPECT_FALSE(Recognises(strShort.substr(0, 12), EWSI_CS::Status));  // the trailer has not come yet
  EXPECT_FALSE(Recognises(strShort, EWSI_CS::JobName));
  EXPECT_FALSE(Recognises(CVideojetWsiPrinter::Frame("S1", 0x13, "\x1C\x1D"), EWSI_CS::Status));  // a request

  const std::string strSecond = Reply("S1", "\x1C\x1E");
  std::string strFrame;
  EXPECT_TRUE(Recognises("noise" + strShort + "x" + strSecond, EWSI_CS::Status, &strFrame));
  EXPECT_EQ(strSecond, strFrame);

  std::string strNoEtx = strShort;
  strNoEtx[11] = 'x';
  EXPECT_FALSE(Recognises(strNoEtx, EWSI_CS::Status));
  // The Init state awaits no reply, so it has no letters.
  EXPECT_EQ("", WsiReplyLetters(static_cast<int>(EWSI_CS::Init)));
}

// The reader checks the header when built and then reads the data in order. ReadNumber reads
// digits in base 100: digits 0 1 0 0 3 give 1·100³ + 3 = 1000003. Reading past the data sets
// EXHAUSTED, and from then on ReadByte gives 0.
TEST(WsiReplyReader, HeaderDigitsAndExhaustion) {
  TWsiReplyReader good(Reply("C2", Digit(7) + "\x1C\x1D\x1C\x1C\x1F" + Text("AB") + Text("")));
  EXPECT_EQ(TWsiReplyReader::GOOD, good.State());
  EXPECT_EQ("C2", good.Letters());
  EXPECT_EQ(0x12, good.Direction());
  EXPECT_EQ(6u + 3u + 1u, good.DataLength());
  EXPECT_EQ(7, good.ReadDigit());
  EXPECT_EQ(1000003u, good.ReadNumber());  // digits 0 1 0 0 3
  EXPECT_EQ("AB", good.ReadCountedText());
  EXPECT_EQ("", good.ReadCountedText());
  good.Skip(10);
  EXPECT_EQ(TWsiReplyReader::EXHAUSTED, good.State());
  EXPECT_EQ(0, good.ReadByte());

  // A header that stops after its sixth byte is refused.
  EXPECT_EQ(TWsiReplyReader::BAD_HEADER, TWsiReplyReader("\x01\x1C\x1C"
                                                         "C2\x12\x1C")
                                             .State());
  std::string strNoStx = Reply("C2", "");
  // Byte 8 must be the STX.
  strNoStx[8] = 'x';
  EXPECT_EQ(TWsiReplyReader::BAD_HEADER, TWsiReplyReader(strNoStx).State());
  // A byte below 28 wraps: 0 is the digit 228.
  EXPECT_EQ(228, TWsiReplyReader(std::string(1, '\0')).ReadDigit());
}

// The context is built from the addresses of this struct's own members, so a copy would still
// point at the original. Parse hands it out through a unique_ptr for that reason.
struct TParsed {
  TStatusResult result;
  TPrinterStatus status{};
  DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
  TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
  DWORD dwAnswer = 0;
};

template <class TSender>
std::unique_ptr<TParsed> Parse(const std::string& strFrame) {
  auto pParsed = std::make_unique<TParsed>();
  TWsiStatusResult data;
  pParsed->dwAnswer = TSender().ParseResponse(strFrame, pParsed->context, data);
  return pParsed;
}

// The reply carries the ink cartridge's part name, serial, lot, expiry and level digit, then the
// same for the solvent, with padding digits in front.
std::string InkReply(BYTE byInk, BYTE bySolvent) {
  return Reply("C2", "\x1C\x1C\x1C" + Text("V410-D") + Text("MEK") + "\x1C\x1C\x1C" + std::string(5, '\x1C') +
                         Text("4821") + Text("LOT") + Text("31/12/2027") + Digit(byInk) + Text("V706-D") +
                         Text("5519") + Text("LOT") + Text("30/06/2027") + Digit(bySolvent));
}

// Each cartridge adds serial, part name, expiry and level, in that order, ink first. An expiry of
// 31/12/2027 is stored as 2027-12-31. The level digit falls into bands: 0 to 4 give 100, 5 to 14
// give 80, 15 gives 60, 44 gives 20, and 45 or above give 5.
TEST(WsiReplies, CartridgesGiveFourParametersEachAndALevelFromTheirDigit) {
  const auto pParsed = Parse<CWSICommandSenderInkLevel>(InkReply(0, 45));
  EXPECT_EQ(SENDER_DONE, pParsed->dwAnswer);
  const std::vector<TConsumableParameter>& vecParameters = pParsed->result.m_vecConsumableParameters;
  ASSERT_EQ(8u, vecParameters.size());
  const EParameterID aeOrder[] = {SerialNumber, Id, ExpiryDate, Level};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(i < 4 ? Ink : Solvent, vecParameters[i].m_eConsumable) << i;
    EXPECT_EQ(aeOrder[i % 4], vecParameters[i].m_eParameter) << i;
  }
  EXPECT_EQ(L"4821", vecParameters[0].m_value.m_strValue);
  EXPECT_EQ(L"V410-D", vecParameters[1].m_value.m_strValue);
  EXPECT_EQ(L"2027-12-31", vecParameters[2].m_value.m_strDate);
  EXPECT_EQ(L"5519", vecParameters[4].m_value.m_strValue);
  EXPECT_EQ(L"2027-06-30", vecParameters[6].m_value.m_strDate);
  EXPECT_EQ(UNIT_PERCENT, vecParameters[3].m_value.m_eUnit);

  const struct {
    BYTE byDigit;
    int64_t nLevel;
  } levels[] = {{0, 100}, {4, 100}, {5, 80}, {14, 80}, {15, 60}, {44, 20}, {45, 5}, {99, 5}};
  for (const auto& c : levels)
    EXPECT_EQ(c.nLevel,
              Parse<CWSICommandSenderInkLevel>(InkReply(c.byDigit, 0))->result.GetConsumableLevel(Ink).m_value.m_nValue)
        << int(c.byDigit);

  // Another query's letters, another direction or a bad header: refused, nothing added.
  std::string strRequest = InkReply(0, 0);
  // Offset 5 turns the frame into a request, which is not a reply.
  strRequest[5] = 0x13;
  // Three frames are refused in turn: one with the letters of another query, one with the request
  // direction, and one whose first byte is 0x02 instead of the header's 0x01.
  for (const std::string& strBad : {Reply("C1", "\x1C"), strRequest, "\x02"s + InkReply(0, 0).substr(1)}) {
    const auto pBad = Parse<CWSICommandSenderInkLevel>(strBad);
    EXPECT_EQ(SENDER_FAILED, pBad->dwAnswer);
    EXPECT_TRUE(pBad->result.m_vecConsumableParameters.empty());
  }
  // A reply that runs short still adds all eight entries.
  EXPECT_EQ(8u, Parse<CWSICommandSenderInkLevel>(Reply("C2", "\x1C"))->result.m_vecConsumableParameters.size());
}

TEST(WsiReplies, FirmwareCountersAndTheCurrentMessage) {
  // Six data bytes: with ETX and the trailer the text has nine characters; blanks go only at the end.
  std::string strFirmware = Reply("C1", "V 5.1 ");
  strFirmware.replace(16, 2, "AB");
  EXPECT_EQ(
      L"V 5.1 \x03"
      L"AB",
      Parse<CWSICommandSenderConfigData>(strFirmware)->result.GetValue(FirmwareVersion).m_value.m_strValue);
  // Cutting the frame to 15 data bytes keeps "WSI 16 v5 \t\r\n" and two blanks. The trailing tab,
  // CR, LF and blanks are all stripped.
  EXPECT_EQ(L"WSI 16 v5", Parse<CWSICommandSenderConfigData>(Reply("C1", "WSI 16 v5 \t\r\n      x").substr(0, 9 + 15))
                              ->result.GetValue(FirmwareVersion)
                              .m_value.m_strValue);

  // After ten skipped bytes come two five-digit counters in base 100. Digits 0 18 23 40 0 give
  // 18234000, and 0 19 2 11 0 give 19021100. The product count is added first.
  const auto pCounts = Parse<CWSICommandSenderCounts>(Reply("B5", std::string(10, '\x1C') + Digit(0) + Digit(18) +
                                                                      Digit(23) + Digit(40) + Digit(0) + Digit(0) +
                                                                      Digit(19) + Digit(2) + Digit(11) + Digit(0)));
  EXPECT_EQ(18234000, pCounts->result.GetValue(TotalPrintCount).m_value.m_nValue);
  EXPECT_EQ(19021100, pCounts->result.GetValue(TotalProductCount).m_value.m_nValue);
  EXPECT_EQ(TotalProductCount, pCounts->result.m_vecDeviceParameters.at(0).m_eParameter);
  // A frame too short for the counters is not read past its end.
  EXPECT_EQ(2u, Parse<CWSICommandSenderCounts>(Reply("B5", ""))->result.m_vecDeviceParameters.size());

  // The job name is a count digit followed by that many cells.
  EXPECT_EQ(L"BATCH-7", Parse<CWSICommandSenderJobName>(Reply("M1", Digit(7) + CVideojetWsiPrinter::Cells("BATCH-7")))
                            ->result.GetValue(CurrentJob)
                            .m_value.m_strValue);
  // A count of 0 still adds the CurrentJob entry, with an empty value.
  const auto pEmpty = Parse<CWSICommandSenderJobName>(Reply("M1", Digit(0)));
  EXPECT_EQ(CurrentJob, pEmpty->result.GetValue(CurrentJob).m_eParameter);
  EXPECT_EQ(L"", pEmpty->result.GetValue(CurrentJob).m_value.m_strValue);
  // A count beyond the frame (a byte below 28 counts 228) takes the cells the frame holds.
  const std::wstring strCut = Parse<CWSICommandSenderJobName>(Reply("M1", "\x01"s + CVideojetWsiPrinter::Cells("AB")))
                                  ->result.GetValue(CurrentJob)
                                  .m_value.m_strValue;
  EXPECT_EQ(L"AB", strCut.substr(0, 2));
  EXPECT_EQ(3u, strCut.size());  // ETX and the trailer start one more cell
}

// Each value goes in as two digits, so a reply of n values carries 2n data bytes.
std::string StatusReply(const std::vector<unsigned>& vecValues) {
  std::string strData;
  for (unsigned nValue : vecValues) strData += Digits2(nValue);
  return Reply("S1", strData);
}

// Value i stands for byte i + 1, so {0, 1} sets bit 0 of error byte 2. Its native code is 1008,
// and its text names the byte and the bit.
TEST(WsiReplies, StatusBitsBecomeEntriesInTableOrder) {
  // Byte 2 value 1: bit 0 only; byte 5 is not carried by a reply of two values.
  auto pTwo = Parse<CWSICommandSenderStatus>(StatusReply({0, 1}));
  ASSERT_EQ(1u, pTwo->result.m_vecStatus.size());
  EXPECT_EQ(WSI_ErrorBadNozzle, pTwo->result.m_vecStatus[0].m_eID);
  EXPECT_EQ(STATUS_TYPE_ERROR, pTwo->result.m_vecStatus[0].m_eType);
  EXPECT_EQ(L"Error Byte 2, Bit: 0", pTwo->result.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(1008u, pTwo->result.m_vecStatus[0].m_nNativeCode);
  // A length of 4 announces two values: the third to fifth are not evaluated.
  std::string strLonger = StatusReply({0, 0, 0, 0, 0x40});
  // Offsets 6 and 7 hold the length, so writing 4 there announces two values even though ten bytes
  // follow.
  strLonger.replace(6, 2, Digits2(4));
  EXPECT_TRUE(Parse<CWSICommandSenderStatus>(strLonger)->result.m_vecStatus.empty());

  // Warning byte 2 bit 6, status byte 1 bits 0 and 2 (info and warning), a disabled bit of the
  // traffic light byte, and byte 18 bit 1, which the table lists before the warnings.
  std::vector<unsigned> vecValues(21, 0);
  vecValues[4] = 0x40;
  vecValues[12] = 0x01;
  vecValues[13] = 0x05;
  vecValues[17] = 0x02;
  // Entries come out in the table's order, not the order of the bytes. Byte 18's bit leads, and
  // the disabled bit at index 12 adds nothing.
  const auto pAll = Parse<CWSICommandSenderStatus>(StatusReply(vecValues));
  std::vector<EStatusID> vecIDs;
  for (const TStatusEntry& entry : pAll->result.m_vecStatus) vecIDs.push_back(entry.m_eID);
  EXPECT_EQ(
      (std::vector<EStatusID>{WSI_WarningPrintheadOff, WSI_WarningPrintheadReady, InkLow, WSI_WarningConfigFilesReady}),
      vecIDs);
  EXPECT_EQ(L"Warning Byte 2, Bit: 6", pAll->result.m_vecStatus[2].m_strHardwareDescription);
  EXPECT_EQ(STATUS_TYPE_INFO, pAll->result.m_vecStatus[3].m_eType);

  // More values than the block holds are not looked at.
  std::vector<unsigned> vecMany(30, 0xFF);
  // With every bit of 30 values set, the entries number exactly the enabled rows, so disabled rows
  // and values past the table are never reported.
  const auto nEnabled = std::count_if(g_WsiStatusBitTable.begin(), g_WsiStatusBitTable.end(),
                                      [](const TWsiStatusBit& row) { return row.bEnabled != 0; });
  EXPECT_EQ(static_cast<size_t>(nEnabled),
            Parse<CWSICommandSenderStatus>(StatusReply(vecMany))->result.m_vecStatus.size());
}

// A WSI printer on a fake port: each request written gets the reply set for its letters.
struct TWsiCoder {
  // 39 is the bidirectional type the handler is built for; Poll sends the same number.
  TTestHandler<TVJ_WsiPrinterHandlerClass> test{39};
  std::map<std::string, std::string> mapReplies;
  size_t nAnswered = 0;
  std::string strAsked;

  TWsiCoder() {
    mapReplies["C2"] = InkReply(12, 30);
    mapReplies["C1"] = Reply("C1", "WSI-1620 v5.012");
    mapReplies["S1"] = StatusReply({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04});
    mapReplies["M1"] = Reply("M1", Digit(3) + CVideojetWsiPrinter::Cells("JOB"));
    mapReplies["B5"] = Reply("B5", std::string(20, '\x1D'));
    // The handler sleeps while it waits for a reply, and that is where queued requests get
    // answered. The destructor clears the hook because it captures this.
    test.pSystem->m_onSleep = [this] { AnswerRequests(); };
  }
  ~TWsiCoder() { test.pSystem->m_onSleep = nullptr; }

  // Each request is 12 bytes, a header with no data followed by ETX and the trailer, with its
  // letters at offsets 3 and 4. nAnswered marks how far the writes have been answered, so no
  // request is answered twice. Letters with no reply set get none.
  void AnswerRequests() {
    const std::string& strWritten = test.pSystem->m_strWritten;
    for (; nAnswered + 12 <= strWritten.size(); nAnswered += 12) {
      const std::string strLetters = strWritten.substr(nAnswered + 3, 2);
      strAsked += strLetters + " ";
      if (mapReplies.count(strLetters)) test.pSystem->m_dqReads.push_back({mapReplies[strLetters]});
    }
  }

  // Poll clears the written text, the answered position and the log, so each poll records only its
  // own requests.
  std::unique_ptr<TParsed> Poll(const wchar_t* pszType = L"", BYTE bQuick = 0) {
    auto pPoll = std::make_unique<TParsed>();
    test.pSystem->m_strWritten.clear();
    nAnswered = 0;
    strAsked.clear();
    TStatusRequest request;
    request.m_dwBiDirType = 39;
    request.m_strResponseType = pszType;
    request.m_bQuick = bQuick;
    test.pHandler->GetStatusFromPrinter(request, pPoll->context, 5);
    return pPoll;
  }
};

// A plain poll asks C2, S1 and M1. "status3" adds C1 and B5. A quick poll asks only S1, and the
// check type is then 10. A cartridge reply with the job direction is refused, and the printer then
// counts as not reached.
TEST(WsiMachine, TheChainsAskByRequest) {
  TWsiCoder coder;
  coder.Poll();
  EXPECT_EQ("C2 S1 M1 ", coder.strAsked);
  coder.Poll(L"status3");
  EXPECT_EQ("C2 C1 S1 M1 B5 ", coder.strAsked);
  coder.Poll(L"status3", 1);
  EXPECT_EQ("S1 ", coder.strAsked);
  EXPECT_EQ(10u, coder.test.pHandler->GetStatusCheckType());
  // The first request goes out exactly as stored.
  EXPECT_EQ(
      "\x01\x1C\x1C"
      "S1\x13\x1C\x1C\x02\x03\x44\x44"s,
      coder.test.pSystem->m_strWritten);

  // A refused cartridge reply ends the poll: the printer counts as not reached.
  coder.mapReplies["C2"] = InkReply(0, 0);
  coder.mapReplies["C2"][5] = 0x11;
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, coder.Poll()->result.m_eOperationState);
}

// Value 0x04 at index 13 means the printhead is ready, which makes the printer online with code
// 182. The ink digit 12 gives level 80 in element 7, and the solvent digit 30 gives 40 in element
// 6.
TEST(WsiMachine, TheBlockHoldsStateCodesLevelsAndTheMessage) {
  TWsiCoder coder;
  const auto pPoll = coder.Poll();
  EXPECT_EQ(OPERATION_ONLINE, pPoll->result.m_eOperationState);  // printhead ready
  EXPECT_EQ(182, pPoll->status.anNativeCodes[0]);
  EXPECT_EQ(182, pPoll->status.nStatusCode);
  EXPECT_EQ(80, pPoll->status.awLevels[7]);
  EXPECT_EQ(40, pPoll->status.awLevels[6]);
  EXPECT_STREQ("JOB", pPoll->status.szJobName);

  const struct {
    const char* pszName;
    std::vector<unsigned> vecValues;
    EOperationState eState;
  } states[] = {
      {"ready and printing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C}, OPERATION_ONLINE},
      {"printing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08}, OPERATION_PRINTING},
      {"info only", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, OPERATION_OFFLINE},
      {"nothing", {}, OPERATION_OFFLINE},
      {"an error", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04}, OPERATION_OFFLINE},
      {"starting", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, OPERATION_BUSY},
      {"quick start", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08}, OPERATION_BUSY},
      {"printhead off", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0x02}, OPERATION_OFFLINE},
  };
  // Ready and printing together give online, and printing alone gives printing. Info alone, no
  // values or any error give offline. Bit 0x02 at index 13, or 0x08 at index 14, gives busy.
  // Printhead off at index 17 wins over printing.
  for (const auto& s : states) {
    coder.mapReplies["S1"] = StatusReply(s.vecValues);
    EXPECT_EQ(s.eState, coder.Poll(L"", 1)->result.m_eOperationState) << s.pszName;
  }

  // Every bit set: the codes fill the block and the rest are dropped.
  coder.mapReplies["S1"] = StatusReply(std::vector<unsigned>(21, 0xFF));
  const auto pFull = coder.Poll(L"", 1);
  // The twelve codes expected are 1000 to 1011, compared as raw bytes.
  const SHORT anExpected[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011};
  EXPECT_EQ(0, memcmp(anExpected, pFull->status.anNativeCodes, sizeof(anExpected)));
}

TEST(WsiMachine, EntriesWithoutACodeTakeTheFirstRowOfTheirStatus) {
  // Entries without a native code take a code from the table's rows for their status. Of these
  // four entries, only two codes come out, 1003 and 165, and the third element stays 0.
  CWsiMachine machine;
  TParsed parsed;
  parsed.result.AddStatusEntry(OutOfInk, STATUS_TYPE_WARNING, L"", NO_NATIVE_CODE);        // rows 1003, 115, 216
  parsed.result.AddStatusEntry(UnknownWarning, STATUS_TYPE_WARNING, L"", NO_NATIVE_CODE);  // only disabled rows
  parsed.result.AddStatusEntry(InkLow, STATUS_TYPE_WARNING, L"", 9999);                    // a code no row has
  parsed.result.AddStatusEntry(BatteryLow, STATUS_TYPE_WARNING, L"", NO_NATIVE_CODE);      // no row at all
  TStatusRequest request;
  machine.ConvertResult(request, parsed.context, EWSI_CS::Status);
  EXPECT_EQ(1003, parsed.status.anNativeCodes[0]);
  EXPECT_EQ(165, parsed.status.anNativeCodes[1]);
  EXPECT_EQ(0, parsed.status.anNativeCodes[2]);

  // A printer that was not reached keeps its state, and its codes start at the second element.
  TParsed unreached;
  // An unreached printer keeps OPERATION_NOT_ACCESSIBLE. Element 0 stays 0, and its codes start at
  // element 1.
  unreached.result.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
  unreached.result.AddStatusEntry(InkLow, STATUS_TYPE_WARNING, L"", 114);
  machine.ConvertResult(request, unreached.context, EWSI_CS::Error);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, unreached.result.m_eOperationState);
  EXPECT_EQ(0, unreached.status.anNativeCodes[0]);
  EXPECT_EQ(114, unreached.status.anNativeCodes[1]);
}

// With seven bytes, GetCommandLength reports 8, so it needs at least eight bytes. With eight,
// bytes 6 and 7 give the length and it reports the whole frame. The status request marker is found
// as a driver record, not as a WSI frame.
TEST(WsiJobStream, FrameLengthsNamesAndErrorTexts) {
  TParseHandlerVJ_Wsi parser;
  parser.RegisterCommands();
  const std::string strFrame = U6("ABC0");
  DWORD dwId = 0, dwSkip = 0;
  ASSERT_TRUE(parser.FindCommand(reinterpret_cast<const BYTE*>(strFrame.data()), static_cast<DWORD>(strFrame.size()),
                                 dwId, dwSkip));
  EXPECT_EQ(TParseHandlerVJ_Wsi::FRAME_U6, dwId);
  EXPECT_EQ(TParseHandlerVJ_Wsi::FUNCTION_WSI_FRAME, parser.GetCommand(dwId)->m_nFunction);
  DWORD dwLength = 0;
  EXPECT_TRUE(parser.GetCommandLength(reinterpret_cast<const BYTE*>(strFrame.data()), 7, dwId, dwLength));
  EXPECT_EQ(8u, dwLength);
  dwLength = 0;
  EXPECT_TRUE(parser.GetCommandLength(reinterpret_cast<const BYTE*>(strFrame.data()), 8, dwId, dwLength));
  EXPECT_EQ(strFrame.size(), dwLength);
  const std::string strMarker = StatusRequestMarker();
  ASSERT_TRUE(parser.FindCommand(reinterpret_cast<const BYTE*>(strMarker.data()), static_cast<DWORD>(strMarker.size()),
                                 dwId, dwSkip));
  EXPECT_EQ(FUNCTION_DRIVER_RECORD, parser.GetCommand(dwId)->m_nFunction);

  // The name comes from the U6 cells or the M6 name. M5 has none and gives an empty name, and a
  // cut frame gives the cells it holds.
  auto Name = [](const std::string& strData) {
    return GetWsiCommandName(reinterpret_cast<const BYTE*>(strData.data()), strData.size());
  };
  EXPECT_EQ("ABC0", Name(strFrame));
  EXPECT_EQ("FIELD1", Name(M6(2, "FIELD1")));
  EXPECT_EQ("", Name(JobFrame("M5")));
  EXPECT_EQ("AB", Name(strFrame.substr(0, 20)));  // a frame cut short gives the cells it holds

  // Error 300 names M5 and 303 names U6. Both 306 and 999 fall back to the plain text.
  EXPECT_EQ(L"Printing failed - Error code (M5)", GetWsiJobErrorText(300));
  EXPECT_EQ(L"Printing failed - Error code (U6)", GetWsiJobErrorText(303));
  EXPECT_EQ(L"Printing failed", GetWsiJobErrorText(306));
  EXPECT_EQ(L"Printing failed", GetWsiJobErrorText(999));
}

class VideojetWsiPrinter : public CPrintJobFixture<CVideojetWsiPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    SetDevmode(CDriverDevmode(200).LayoutA(39).Bytes());
  }
  // The letters sit at offsets 3 and 4 of each frame the printer received.
  std::vector<std::string> FrameLetters() {
    std::vector<std::string> vecLetters;
    for (const std::string& strFrame : printer.JobFrames()) vecLetters.push_back(strFrame.substr(3, 2));
    return vecLetters;
  }
};

// Ink low adds code 114 next to 182 and 180. The plain status never asks C1. The status3 report
// carries the firmware, the expiry date, counter digits and a serial, and asks B5 exactly once.
TEST_F(VideojetWsiPrinter, TheStatusCarriesCodesLevelsAndTheMessage) {
  std::vector<WORD> vecStatus(21, 0);
  vecStatus[13] = 0x05;  // configuration files ready, printhead ready
  vecStatus[4] = 0x40;   // ink low
  printer.SetStatusValues(vecStatus);
  CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, L"QVMGetStatus", sizeof(TPrinterStatus));
  ASSERT_TRUE(answer.bResult);
  TPrinterStatus status{};
  memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
  EXPECT_EQ(182, status.nStatusCode);
  EXPECT_EQ(182, status.anNativeCodes[0]);
  EXPECT_EQ(114, status.anNativeCodes[1]);
  EXPECT_EQ(180, status.anNativeCodes[2]);
  EXPECT_EQ(80, status.awLevels[7]);
  EXPECT_EQ(40, status.awLevels[6]);
  EXPECT_STREQ("BATCH-2207", status.szJobName);
  EXPECT_EQ(0, printer.Requests("C1"));

  CSpoolerStandIn::TDataAnswer report =
      spooler.GetPrinterData(hPort, LR"(QVMGetJSON{"version":1,"responseType":"status3"})", 1 << 16);
  ASSERT_TRUE(report.bResult);
  const std::wstring strReport(reinterpret_cast<const wchar_t*>(report.strOutput.c_str()));
  for (const wchar_t* pszExpected :
       {L"\"WSI-1620 v5.012\"", L"2027-12-31", L"182340", L"190211", L"\"48213077\"", L"V706-D"})
    EXPECT_NE(std::wstring::npos, strReport.find(pszExpected)) << pszExpected;
  EXPECT_EQ(1, printer.Requests("B5"));
}

// The whole job is taken, and each frame sent waits for its acknowledgement. The marker in the job
// makes an S1 request in band. M6 LABEL, with mode 6, passes without an accepted field.
TEST_F(VideojetWsiPrinter, JobFramesAreAcknowledgedAndRepeatedUserFieldsHeldBack) {
  TSettings settings;
  const std::string strJob = SettingsRecord(settings) + JobFrame("M5") + U6("ABC0") + U6("ABC1") + M6(2, "NEVER") +
                             M6(6, "LABEL") + M6(2, "ABC0") + StatusRequestMarker() + JobFrame("M3");
  const TJobRun run = RunJob(strJob, 65536);
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(strJob.size(), run.outcome.cbTaken);
  // ABC1 repeats the accepted ABC0, and NEVER was never accepted: both stay back.
  EXPECT_EQ((std::vector<std::string>{"M5", "U6", "M6", "M6", "M3"}), FrameLetters());
  EXPECT_EQ(U6("ABC0"), printer.JobFrames().at(1));
  EXPECT_EQ(M6(6, "LABEL"), printer.JobFrames().at(2));
  EXPECT_EQ(M6(2, "ABC0"), printer.JobFrames().at(3));
  EXPECT_GE(printer.Requests("S1"), 1);  // the in-band status request
}

// The first write fails at the refused M5 and stops taking there. When the spooler offers the
// rest, it is consumed without being sent. The next job's frames all go out.
TEST_F(VideojetWsiPrinter, ARefusedFrameFailsTheJobAndHoldsBackTheRest) {
  printer.RefuseJobFrames({"M5", "U2"});
  const std::string strJob = JobFrame("U2") + JobFrame("M5") + JobFrame("M6") + JobFrame("L1");
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strJob, 65536);
  EXPECT_FALSE(first.bResult);
  EXPECT_EQ(L"Printing failed - Error code (M5)", LastJobText(dwJobId));
  // The spooler offers the rest again: it is taken, and none of it reaches the printer.
  const CSpoolerStandIn::TWriteOutcome rest = spooler.Write(hPort, strJob.substr(first.cbTaken), 65536);
  spooler.EndDoc(hPort);
  EXPECT_TRUE(rest.bResult);
  EXPECT_EQ((std::vector<std::string>{"U2", "M5"}), FrameLetters());

  // The next job starts clean.
  printer.RefuseJobFrames({});
  EXPECT_TRUE(Print(JobFrame("M5") + JobFrame("L1"), 65536).bResult);
  EXPECT_EQ((std::vector<std::string>{"U2", "M5", "M5", "L1"}), FrameLetters());
}

// The failed job's held-back frame must not leave a wait behind that makes the next job's delayed
// acknowledgement look missing. Both of the next job's frames go out.
TEST_F(VideojetWsiPrinter, AFrameHeldBackInAFailedJobDoesNotCutTheNextJobsWaitShort) {
  // The failed job's last frame is held back, and its wait ends without an acknowledgement.
  printer.RefuseJobFrames({"M5"});
  const std::string strFailed = JobFrame("M5") + JobFrame("L1");
  ASSERT_TRUE(StartJob());
  const CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strFailed, 65536);
  EXPECT_FALSE(first.bResult);
  EXPECT_TRUE(spooler.Write(hPort, strFailed.substr(first.cbTaken), 65536).bResult);
  spooler.EndDoc(hPort);

  // The next job's user field is acknowledged only after a while: the job waits for it, so the
  // message that needs the field accepted goes too.
  printer.RefuseJobFrames({});
  printer.DelayAnswers(1000);
  EXPECT_TRUE(Print(U6("ABC0") + M6(2, "ABC0"), 65536).bResult);
  EXPECT_EQ((std::vector<std::string>{"M5", "U6", "M6"}), FrameLetters());
}

TEST_F(VideojetWsiPrinter, ASecondUserFieldWithoutRoomFailsTheJob) {
  printer.RefuseJobFrames({"U6"});
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  spooler.Write(hPort, U6("NAME0"), 65536);  // refused, the job goes on
  EXPECT_EQ(L"<none>", LastJobText(dwJobId));
  spooler.Write(hPort, U6("NAME1") + JobFrame("L2"), 65536);
  spooler.EndDoc(hPort);
  EXPECT_EQ(L"Printing failed - Error code (U6) - Maximum number of User Fields exceeded.", LastJobText(dwJobId));
  EXPECT_EQ((std::vector<std::string>{"U6", "U6"}), FrameLetters());
}

}  // namespace
