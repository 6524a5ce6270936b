// Markem-Imaje ECBP coders: frames, reply decoding, the reply reader, the status machine on a fake
// port and the job-command exchange of the handler.

#include "EcbpPrinter.h"
#include "Exception.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "framed/ecbp/CECBPCommandSenders.h"
#include "framed/ecbp/TECBPPrinterHandlerClass.h"
#include "framed/ecbp/TParseHandlerECBPHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Each int is truncated to a char, so frames can be written inline with bytes such as 0xBF or 0;
// embedded zero bytes are kept because std::string carries its own length.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string str;
  for (int b : bytes) str += static_cast<char>(b);
  return str;
}

// The pointer views the string's own storage, so it stays valid only while that string lives and
// is not resized.
const BYTE* Data(const std::string& str) { return reinterpret_cast<const BYTE*>(str.data()); }

// ACK and a reply frame around the data, with its BCC.
std::string Reply(BYTE byCommand, const std::string& strData) {
  // The frame is the command byte, a two-byte big-endian length of the data, the data, and one
  // placeholder byte. For example, Reply(0xD2, {1, 0x03, 0xE8}) builds D2 00 03 01 03 E8 plus a
  // check byte.
  std::string strFrame = Bytes({byCommand, static_cast<int>(strData.size() >> 8), static_cast<int>(strData.size() & 0xFF)}) +
                         strData + '\0';
  // The placeholder is overwritten with the block check of the finished frame, so the reply
  // decodes as the coder would send it.
  strFrame.back() = static_cast<char>(ECBPComputeBCC(Data(strFrame), strFrame.size()));
  return "\x06" + strFrame;
}

// The three block checks agree with an XOR of every byte but the last: 0x47^3^1^1 = 0x44 and
// 0xBF^1^1 = 0xBF. A one-byte frame has nothing before its last byte, so it gives 0.
TEST(EcbpFrames, BlockCheckAndChecksum) {
  const std::string strList = Bytes({0x47, 0, 3, 0, 1, 1, 0});
  EXPECT_EQ(0x44, ECBPComputeBCC(Data(strList), strList.size()));
  const std::string strSlot1 = Bytes({0xBF, 0, 1, 1, 0});
  EXPECT_EQ(0xBF, ECBPComputeBCC(Data(strSlot1), strSlot1.size()));
  EXPECT_EQ(0, ECBPComputeBCC(Data(strSlot1), 1));
  // The bytes between the first three and the last four, signed: 0x10 + (-1) = 15.
  const std::string strFrame = Bytes({1, 2, 3, 0x10, 0xFF, 9, 9, 9, 9});
  EXPECT_EQ(15u, ECBPSumBytes(Data(strFrame), strFrame.size()));
  // With six bytes there is nothing between the first three and the last four, so the sum is 0.
  EXPECT_EQ(0u, ECBPSumBytes(Data(strFrame), 6));
}

TEST(EcbpFrames, AlertReplyCompletesWithItsBccAndShortDataIsRefused) {
  // The bytes are ACK, command 0xD2, length 0x0005, count 2, then the alerts 0x03E8 = 1000 and
  // 0x000A = 10. The check byte has not arrived yet, so the reply is still incomplete.
  const std::string strReply = Bytes({0x06, 0xD2, 0, 5, 2, 0x03, 0xE8, 0, 0x0A});
  CECBPAlertResponse incomplete;
  EXPECT_EQ(ECBP_INCOMPLETE, incomplete.CheckReply(Data(strReply), strReply.size()));
  CECBPAlertResponse complete;
  const std::string strWhole = strReply + '\x77';  // the BCC is not verified
  EXPECT_EQ(ECBP_COMPLETE, complete.CheckReply(Data(strWhole), strWhole.size()));
  EXPECT_EQ((std::vector<WORD>{1000, 10}), complete.m_vecAlerts);

  const struct {
    std::string strReply;
    DWORD dwExpected;
  } cases[] = {
      {"", ECBP_INCOMPLETE},
      {Bytes({0x15}), ECBP_REFUSED},
      {Bytes({0x15, 0xD2, 0, 1, 0, 0xD3}), ECBP_REFUSED},
      {Bytes({0x06}), ECBP_INCOMPLETE},
      {Reply(0x91, Bytes({0, 0, 'A'})), ECBP_INCOMPLETE},        // another reply's command byte
      {Reply(0xD2, Bytes({3, 0, 10, 0, 20})), ECBP_REFUSED},     // three alerts counted, two sent
  };
  // Each case gets a fresh response object, so nothing decoded by one case can change the outcome
  // of the next.
  for (const auto& c : cases) {
    CECBPAlertResponse reply;
    EXPECT_EQ(c.dwExpected, reply.CheckReply(Data(c.strReply), c.strReply.size())) << c.strReply.size();
  }
  const BYTE* volatile pNone = nullptr;  // not a constant, so the compiler does not trace it inside
  // A null data pointer makes the numeric reader throw CException instead of reading through it.
  EXPECT_THROW(CEnhStatus::GetNumValue<WORD>(pNone), CException);
}

// Slot 0's data is 59 bytes and every other slot's is 54. The serial number fills offsets 2 to 11,
// the expiry month sits at 12, the year at 13, and an identifier starts at 16.
std::string Cartridge(uint32_t nSlot, BYTE byMonth, BYTE byYear) {
  std::string strData(nSlot == 0 ? 59 : 54, ' ');
  strData.replace(2, 10, " SN-1234  ");
  strData[12] = static_cast<char>(byMonth);
  strData[13] = static_cast<char>(byYear);
  strData.replace(16, 6, "ID77  ");
  return Reply(0xBF, strData);
}

TEST(EcbpFrames, CartridgeReplyAndItsMinimumLayout) {
  CECBPCartridgeResponse reply(1);
  const std::string strReply = Cartridge(1, 2, 24);
  ASSERT_EQ(ECBP_COMPLETE, reply.CheckReply(Data(strReply), strReply.size()));
  EXPECT_EQ(2, reply.m_byExpiryMonth);
  EXPECT_EQ(24, reply.m_byExpiryYear);
  EXPECT_EQ(" SN-1234  ", reply.m_strSerialNumber);
  // Slot 0's layout is longer: the slot-1 reply is too short for it.
  CECBPCartridgeResponse slot0(0);
  // The 58 data bytes are one short of slot 0's 59, so that layout refuses the reply.
  const std::string strShort = Reply(0xBF, std::string(58, ' '));
  EXPECT_EQ(ECBP_REFUSED, slot0.CheckReply(Data(strShort), strShort.size()));
}

TEST(EcbpFrames, ExpiryDateIsTheLastDayOfTheMonth) {
  const struct {
    BYTE byYear, byMonth;
    const wchar_t* pszText;
  } cases[] = {{24, 2, L"24-02-29"}, {23, 2, L"23-02-28"}, {24, 13, L"24-13-30"}, {5, 7, L"05-07-31"},
               {0, 2, L"00-02-29"}, {24, 4, L"24-04-30"}};
  // The year is two digits, and February gives 29 for years 24 and 0 but 28 for 23. The
  // out-of-range month 13 still formats, with day 30.
  for (const auto& c : cases) EXPECT_EQ(c.pszText, ECBPExpiryDateText(c.byYear, c.byMonth));
}

// The reader runs on a fake system whose tick can be moved by hand. Check passes the expected
// reply kind as the custom check id.
struct TReader {
  CFakeSystem system;
  CECBPPortReader reader{&system, nullptr, nullptr};
  bool Check(const std::string& strData, DWORD dwKind) {
    return reader.CustomCheckFunction(Data(strData), static_cast<int>(strData.size()), static_cast<int>(dwKind));
  }
};

TEST(EcbpReader, LoneAckOfAMessageDownloadCountsAfterTheQuietTime) {
  TReader r;
  EXPECT_FALSE(r.Check("\x06", 4002));
  // For kind 4002 a lone ACK counts only after 10000 quiet ticks: it is refused at 9999 and
  // accepted at 10000. The frame then ends after its one byte.
  r.system.m_dwTick += 9999;
  EXPECT_FALSE(r.Check("\x06", 4002));
  r.system.m_dwTick += 1;
  EXPECT_TRUE(r.Check("\x06", 4002));
  EXPECT_EQ(1, r.reader.m_nFrameEnd);

  TReader more;
  // An ACK followed by more bytes is taken at once, without the quiet time.
  EXPECT_TRUE(more.Check(Bytes({0x06, 0x15}), 4002));
  TReader other;
  // Kind 4005 accepts a lone ACK immediately, and its read time is 20000.
  EXPECT_TRUE(other.Check("\x06", 4005));
  EXPECT_EQ(20000u, other.reader.GetReadTime());
}

TEST(EcbpReader, StatusRepliesCompleteOnlyWhenTheyDecode) {
  TReader r;
  // A refusal byte, alone or ahead of a frame, never completes a status reply and leaves the frame
  // end at 0.
  EXPECT_FALSE(r.Check("\x15", ECBP_REPLY_ALERTS));
  EXPECT_FALSE(r.Check(Bytes({0x15, 0xD2, 0, 1, 0, 0xD3}), ECBP_REPLY_ALERTS));
  EXPECT_EQ(0, r.reader.m_nFrameEnd);
  const std::string strReply = Reply(0xD2, Bytes({1, 0x03, 0xE8}));
  // Without its last check byte the reply is not complete.
  EXPECT_FALSE(r.Check(strReply.substr(0, strReply.size() - 1), ECBP_REPLY_ALERTS));
  EXPECT_TRUE(r.Check(strReply, ECBP_REPLY_ALERTS));
  EXPECT_EQ(static_cast<int>(strReply.size()), r.reader.m_nFrameEnd);
}

// A coder on a fake port behind a handler of the language id.
struct TCoder {
  TTestHandler<TECBPPrinterHandlerClass> test;
  // SetId makes GetId report the language id, which Poll copies into each request.
  explicit TCoder(DWORD dwId) : test(dwId) { test.pHandler->SetId(dwId); }
  TECBPPrinterHandlerClass& Handler() { return *test.pHandler; }
  CFakeSystem& System() { return *test.pSystem; }
};

// The context holds pointers into this same object. Poll therefore returns it through unique_ptr,
// so the object never moves and the pointers never dangle.
struct TPoll {
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  std::string strWritten;
};

// Poll queues the replies, clears the write log, runs one status request for the handler's id and
// keeps what was written. It fails the test if any queued reply goes unread.
std::unique_ptr<TPoll> Poll(TCoder& coder, const std::vector<std::string>& vecReplies, const wchar_t* pszType,
                            BYTE bQuick = 0) {
  auto pPoll = std::make_unique<TPoll>();
  for (const std::string& strReply : vecReplies) coder.System().m_dqReads.push_back({strReply});
  coder.System().m_strWritten.clear();
  TStatusRequest request;
  request.m_dwBiDirType = coder.Handler().GetId();
  request.m_strResponseType = pszType;
  request.m_bQuick = bQuick;
  coder.Handler().GetStatusFromPrinter(request, pPoll->context, 5);
  pPoll->strWritten = coder.System().m_strWritten;
  EXPECT_TRUE(coder.System().m_dqReads.empty()) << "replies left over";
  return pPoll;
}

// The request is command 0xDA, length 1, data 0 and the check byte 0xDB.
const std::string ALERTS_REQUEST = Bytes({0xDA, 0, 1, 0, 0xDB});

TEST(EcbpMachine, AlertsBecomeEntriesAndTheWorstGivesTheStatusCode) {
  TCoder coder(95);
  // The two alerts are 0x03E8 = 1000 and 0x1194 = 4500. The handler writes the request, then an
  // ACK for the reply.
  auto pPoll = Poll(coder, {Reply(0xD2, Bytes({2, 0x03, 0xE8, 0x11, 0x94}))}, L"");
  EXPECT_EQ(ALERTS_REQUEST + "\x06", pPoll->strWritten);
  ASSERT_EQ(2u, pPoll->result.m_vecStatus.size());
  EXPECT_EQ(ECBP_PrintErr1000, pPoll->result.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"(Code: 1000)", pPoll->result.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(SolventLow, pPoll->result.m_vecStatus[1].m_eID);
  EXPECT_EQ(1000, pPoll->status.anNativeCodes[0]);
  EXPECT_EQ(4500, pPoll->status.anNativeCodes[1]);
  // Of the two codes, 1000 is reported as the status code and the coder counts as offline.
  EXPECT_EQ(1000, pPoll->status.nStatusCode);
  EXPECT_EQ(OPERATION_OFFLINE, pPoll->result.m_eOperationState);

  // No alerts: online and no code; an unknown code adds nothing.
  auto pEmpty = Poll(coder, {Reply(0xD2, Bytes({1, 0x7F, 0x7F}))}, L"");
  EXPECT_TRUE(pEmpty->result.m_vecStatus.empty());
  EXPECT_EQ(OPERATION_ONLINE, pEmpty->result.m_eOperationState);
}

TEST(EcbpMachine, TwentyOneAlertsFillTwentySlots) {
  TCoder coder(95);
  std::string strData(1, 21);
  // The leading count byte is 21, and each 0x11 0x94 pair is 4500. All 21 become entries, while
  // the status block's arrays are checked at indices 11 and 7.
  for (int i = 0; i < 21; ++i) strData += Bytes({0x11, 0x94});  // 4500
  auto pPoll = Poll(coder, {Reply(0xD2, strData)}, L"");
  EXPECT_EQ(21u, pPoll->result.m_vecStatus.size());
  EXPECT_EQ(4500, pPoll->status.anNativeCodes[11]);
  EXPECT_EQ(4500, pPoll->status.awLevels[7]);
}

TEST(EcbpMachine, FullStatusReadsJobCountAndCartridges) {
  TCoder coder(97);
  const std::vector<std::string> vecReplies = {
      Reply(0xD2, Bytes({0})), Reply(0x91, Bytes({0, 1}) + "  LOT 7 "), Reply(0x56, Bytes({0, 1, 0, 2})),
      Cartridge(0, 7, 5), Cartridge(1, 2, 24)};
  auto pPoll = Poll(coder, vecReplies, L"status3");
  // The order is the alert list, the job name (0xDB), the count (0x56), then cartridge slots 0 and
  // 1 (0xBF with the slot byte). Each reply is answered with ACK.
  EXPECT_EQ(ALERTS_REQUEST + "\x06" + Bytes({0xDB, 0, 0, 0xDB}) + "\x06" + Bytes({0x56, 0, 0, 0x56}) + "\x06" +
                Bytes({0xBF, 0, 1, 0, 0xBE}) + "\x06" + Bytes({0xBF, 0, 1, 1, 0xBF}) + "\x06",
            pPoll->strWritten);
  // The name reply has two bytes before the text, and "  LOT 7 " comes back trimmed.
  EXPECT_EQ(L"LOT 7", pPoll->result.GetValue(CurrentJob).m_value.ToString());
  EXPECT_STREQ("LOT 7", pPoll->status.szJobName);
  // The bytes 0,1,0,2 are read as a big-endian 32-bit count: 65536 + 2 = 65538.
  EXPECT_EQ(65538, pPoll->result.GetValue(BatchPrintCount).m_value.m_nValue);
  EXPECT_EQ(OPERATION_ONLINE, pPoll->result.m_eOperationState);

  // Quick: only the alert list, and the coder counts as printing.
  auto pQuick = Poll(coder, {Reply(0xD2, Bytes({0}))}, L"status3", 1);
  EXPECT_EQ(ALERTS_REQUEST + "\x06", pQuick->strWritten);
  EXPECT_EQ(OPERATION_PRINTING, pQuick->result.m_eOperationState);
}

TEST(EcbpMachine, ARefusedQueryFailsAndUnknownStatesThrow) {
  TCoder coder(95);
  // A refusal to the first request leaves the coder not accessible.
  auto pPoll = Poll(coder, {"\x15"}, L"");
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pPoll->result.m_eOperationState);
  CECBPMachine machine;
  // Asking for a state object for the ENQ state throws. The delete would free any object that did
  // come back.
  EXPECT_THROW(delete machine.CreateStateClassFromEnum(ECBP_CS_ENQ), CException);
  EXPECT_EQ("Unknown: 12", EMarkemImaje_CSToText(static_cast<EMarkemImaje_CS>(12)));
}

// Length is measured as 3 header bytes, plus the length field, plus 1 check byte. The 0x9B frame
// with length 5 gives 9, while the 0x36 command is a single byte.
TEST(EcbpHook, FramesAreMeasuredByTheirLengthField) {
  TCoder coder(97);
  TParseHandlerECBPHook hook(&coder.Handler());
  hook.RegisterCommands();
  const struct {
    std::string strData;
    DWORD dwId, dwLength;
  } cases[] = {{Bytes({0x9B, 0, 5, 1, 2, 3, 4, 5, 0}), 2002, 9}, {Bytes({0x36}), 2018, 1}};
  for (const auto& c : cases) {
    DWORD dwId = 0, dwSkip = 0, dwLength = 0;
    ASSERT_TRUE(hook.FindCommand(Data(c.strData), static_cast<DWORD>(c.strData.size()), dwId, dwSkip));
    EXPECT_EQ(c.dwId, dwId);
    EXPECT_TRUE(hook.GetCommandLength(Data(c.strData), static_cast<DWORD>(c.strData.size()), dwId, dwLength));
    EXPECT_EQ(c.dwLength, dwLength);
  }
  // Two leading zero bytes come before the 0xDF frame of length 2, which measures 3 + 2 + 1 = 6.
  // Measuring it also sets job step 10 and function 4007 on the handler.
  const std::string strDirect = Bytes({0, 0, 0xDF, 0, 2, 0xAA, 0xBB, 0});
  DWORD dwLength = 0;
  EXPECT_TRUE(hook.GetCommandLength(Data(strDirect), static_cast<DWORD>(strDirect.size()), 2007, dwLength));
  EXPECT_EQ(6u, dwLength);
  EXPECT_EQ(10u, coder.Handler().m_dwJobStep);
  EXPECT_EQ(4007u, coder.Handler().m_dwFunction);
  // The length field has not arrived yet.
  EXPECT_FALSE(hook.GetCommandLength(Data(strDirect), 4, 2007, dwLength));
}

TEST(EcbpHandler, LanguageIdsDifferInPortOptionsAndStatusChecks) {
  TCoder ecbp(95), mi9030(97);
  EXPECT_EQ(L"", ecbp.Handler().GetPortOptions());
  EXPECT_EQ(L"|CMO:0", mi9030.Handler().GetPortOptions());
  // IsStatusCheckNeeded returns 0 for both ids with these arguments.
  EXPECT_EQ(0u, mi9030.Handler().IsStatusCheckNeeded(0, 1));
  EXPECT_EQ(0u, ecbp.Handler().IsStatusCheckNeeded(1, 2));
  EXPECT_THROW(ecbp.Handler().GetMaxPacketSize(nullptr), CException);
  DWORD dwResult = 0, dwHandled = 1;
  ecbp.Handler().m_dwJobStep = 7;
  // Function 4003 with 2003 is recorded, but it leaves the job step alone, reports itself not
  // handled and sets the result to 1.
  ecbp.Handler().OnCallFunction(4003, 2003, 0, &dwResult, &dwHandled);
  EXPECT_EQ(7u, ecbp.Handler().m_dwJobStep);
  EXPECT_EQ(4003u, ecbp.Handler().m_dwFunction);
  EXPECT_EQ(0u, dwHandled);
  EXPECT_EQ(1u, dwResult);
}

// A handler whose job has a document name.
class TNamedHandler : public TECBPPrinterHandlerClass {
public:
  using TECBPPrinterHandlerClass::TECBPPrinterHandlerClass;
  // This exposes the handler's document name, which MessageName and the download lookup read.
  void SetDocumentName(const wchar_t* pszName) { m_strDocumentName = pszName; }
};

TEST(EcbpHandler, LongMessageNamesEndInTheirHash) {
  TTestHandler<TNamedHandler> test(97);
  const struct {
    const wchar_t* pszDocument;
    const char* pszName;
  } cases[] = {{L"PRODUCTION_LINE_NUMBE", "PRODUCTION_LINE_FEE6"},
               {L"PRODUCTION_LINE_NUMBER", "PRODUCTION_LINE_E224"},
               {L"PRODUCTION_LINE_NUMB", "PRODUCTION_LINE_NUMB"}};
  for (const auto& c : cases) {
    test.pHandler->SetDocumentName(c.pszDocument);
    EXPECT_EQ(c.pszName, test.pHandler->MessageName());
  }
}

// Calls SendToPrinter until the frame is reported written or the exchange fails; the calls made.
struct TExchange {
  int nCalls = 0;
  bool bResult = true;
  DWORD dwWritten = 0;
};
// OnCallFunction selects the exchange, and each SendToPrinter call advances it by one step. The
// loop stops once bytes are reported written or a call fails, and the 30-call cap ends a test
// whose exchange never completes.
TExchange Deliver(TCoder& coder, DWORD dwFunction, std::string& strFrame) {
  TExchange exchange;
  DWORD dwResult = 0, dwHandled = 0;
  coder.Handler().OnCallFunction(dwFunction, 0, 0, &dwResult, &dwHandled);
  while (exchange.nCalls < 30 && exchange.bResult && exchange.dwWritten == 0) {
    ++exchange.nCalls;
    exchange.bResult = coder.Handler().SendToPrinter(reinterpret_cast<LPBYTE>(strFrame.data()),
                                                     static_cast<DWORD>(strFrame.size()), &exchange.dwWritten, 0, 0,
                                                     nullptr);
  }
  return exchange;
}

TEST(EcbpExchange, CommandWithHandshakeTakesFourCalls) {
  TCoder coder(97);
  coder.System().m_dqReads = {{"\x06"}, {"\x06"}};
  std::string strFrame = Bytes({0xEE, 0, 1, 5, 0xEA});
  // Four calls are needed: the enquiry, its ACK, the frame, and the frame's ACK. The job step is
  // back to 0 afterwards.
  const TExchange exchange = Deliver(coder, 4005, strFrame);
  EXPECT_TRUE(exchange.bResult);
  EXPECT_EQ(4, exchange.nCalls);
  EXPECT_EQ(strFrame.size(), exchange.dwWritten);
  EXPECT_EQ("\x05" + strFrame, coder.System().m_strWritten);
  EXPECT_EQ(0u, coder.Handler().m_dwJobStep);
}

std::string DownloadFrame() {
  // The frame is 0x9B with length 33, 36 bytes in all. Bytes 33 and 34 receive the message number,
  // and the last byte the check byte.
  std::string strFrame = Bytes({0x9B, 0, 33}) + std::string(33, 'x');
  strFrame.back() = 0;
  return strFrame;
}

TEST(EcbpExchange, MessageDownloadUsesTheListedNumberOrAFreeOne) {
  // After ACK and the 0x47 header with length 9, each entry is a two-byte number and a
  // zero-terminated name: 5 "A" and 12 "BC". The last byte is the check byte.
  const std::string strList = Bytes({0x06, 0x47, 0, 9, 0, 5, 'A', 0, 0, 12, 'B', 'C', 0, 0x33});
  {
    TCoder coder(97);
    std::string strFrame = DownloadFrame();
    // The document name is empty here: no entry matches, so a free number is asked for (1000,
    // clamped to 999). Each request after the list is preceded by an enquiry.
    const std::string strFree = Bytes({0x06, 0xA3, 0, 2, 0x03, 0xE8, 0});
    coder.System().m_dqReads = {{"\x06"}, {strList}, {"\x06"}, {strFree}, {"\x06"}, {"\x06"}};
    const TExchange exchange = Deliver(coder, 4002, strFrame);
    EXPECT_TRUE(exchange.bResult);
    EXPECT_EQ(strFrame.size(), exchange.dwWritten);
    EXPECT_EQ(5u, coder.Handler().m_mapMessages["A"]);
    EXPECT_EQ(12u, coder.Handler().m_mapMessages["BC"]);
    EXPECT_EQ(999, coder.Handler().m_wMessageIndex);
    // The free number 999 = 0x03E7 is written big-endian into bytes 33 and 34, and the check byte
    // is recomputed over the changed frame.
    EXPECT_EQ(0x03, static_cast<BYTE>(strFrame[33]));
    EXPECT_EQ(0xE7, static_cast<BYTE>(strFrame[34]));
    EXPECT_EQ(ECBPComputeBCC(Data(strFrame), strFrame.size()), static_cast<BYTE>(strFrame.back()));
    EXPECT_TRUE(coder.System().m_dqReads.empty());
  }
}

TEST(EcbpExchange, AListedMessageKeepsItsNumber) {
  TTestHandler<TNamedHandler> test(97);
  test.pHandler->SetId(97);
  // The name "BC" matches the listed entry 12, so that number goes into the frame directly.
  test.pHandler->SetDocumentName(L"BC");
  const std::string strList = Bytes({0x06, 0x47, 0, 9, 0, 5, 'A', 0, 0, 12, 'B', 'C', 0, 0x33});
  test.pSystem->m_dqReads = {{"\x06"}, {strList}, {"\x06"}, {"\x06"}};
  std::string strFrame = DownloadFrame();
  DWORD dwResult = 0, dwHandled = 0, dwWritten = 0;
  test.pHandler->OnCallFunction(4002, 0, 0, &dwResult, &dwHandled);
  for (int i = 0; i < 30 && dwWritten == 0; ++i)
    ASSERT_TRUE(test.pHandler->SendToPrinter(reinterpret_cast<LPBYTE>(strFrame.data()),
                                             static_cast<DWORD>(strFrame.size()), &dwWritten, 0, 0, nullptr));
  EXPECT_EQ(strFrame.size(), dwWritten);
  EXPECT_EQ(0, strFrame[33]);
  EXPECT_EQ(12, strFrame[34]);
  // No free number was asked for.
  EXPECT_EQ(std::string::npos, test.pSystem->m_strWritten.find('\xA2'));
}

TEST(EcbpExchange, RefusalsAndUnsupportedCommandsFailTheFrame) {
  const struct {
    DWORD dwId, dwFunction;
    std::vector<std::string> vecReads;
  } cases[] = {
      {97, 4005, {"\x06", "\x15"}},              // the frame refused
      {97, 4005, {"\x06", Bytes({0x06, 0x15})}}, // refused after ACK
      {95, 4008, {}},                            // the coder does not take the command
      {98, 4001, {"\x06\x06"}},                  // not a bare ACK
  };
  // Every case uses a fresh coder, so a failed exchange cannot leave a job step or queued read
  // behind for the next case.
  for (const auto& c : cases) {
    TCoder coder(c.dwId);
    for (const std::string& strRead : c.vecReads) coder.System().m_dqReads.push_back({strRead});
    std::string strFrame = Bytes({0x9F, 0, 1, 0, 0x9E});
    const TExchange exchange = Deliver(coder, c.dwFunction, strFrame);
    EXPECT_FALSE(exchange.bResult) << c.dwId << " " << c.dwFunction;
    EXPECT_EQ(0u, exchange.dwWritten);
    EXPECT_EQ(0u, coder.Handler().m_dwJobStep);
  }
}

TEST(EcbpExchange, CompletionFrames) {
  // S4: a lone ACK to the frame, then the completion frame, then ACK from us.
  TCoder coder(97);
  // The reads are the ACK to the enquiry, the ACK to the frame, then the completion frame 0xC5.
  coder.System().m_dqReads = {{"\x06"}, {"\x06"}, {Bytes({0xC5, 0, 1, 0, 0xC4})}};
  std::string strFrame = Bytes({0x9F, 0, 1, 0, 0x9E});
  const TExchange exchange = Deliver(coder, 4008, strFrame);
  EXPECT_TRUE(exchange.bResult);
  EXPECT_EQ(strFrame.size(), exchange.dwWritten);
  // The log holds the enquiry, the frame and our ACK of the completion frame.
  EXPECT_EQ("\x05" + strFrame + "\x06", coder.System().m_strWritten);

  // S3: the completion frame straight after the ACK.
  TCoder s3(98);
  // Language 98 gets the ACK and the completion frame in a single read.
  s3.System().m_dqReads = {{"\x06"}, {Bytes({0x06, 0xC5, 0, 1, 0, 0xC4})}};
  std::string strS3 = Bytes({0x58, 0, 0, 0x58});
  EXPECT_EQ(strS3.size(), Deliver(s3, 4009, strS3).dwWritten);
}

class EcbpCoder : public CPrintJobFixture<CEcbpPrinter> {};

TEST_F(EcbpCoder, TheStatusCarriesTheAlertsAndTheJob) {
  UseLanguage(95);
  printer.SetAlerts({1500, 1000});
  const TPrinterStatus status = Block();
  EXPECT_EQ(1000, status.nStatusCode);
  // The block lists both codes (the common layer orders them).
  EXPECT_EQ((std::multiset<SHORT>{1000, 1500}), (std::multiset<SHORT>{status.anNativeCodes[0], status.anNativeCodes[1]}));
  EXPECT_EQ(0, status.anNativeCodes[2]);

  printer.SetAlerts({});
  // The full-status JSON report is requested through GetPrinterData, and its output bytes are read
  // as a wide string.
  CSpoolerStandIn::TDataAnswer report = spooler.GetPrinterData(hPort, (L"QVMGetJSON" + std::wstring(FULL_STATUS)).c_str(), 1 << 16);
  const std::wstring strReport(reinterpret_cast<const wchar_t*>(report.strOutput.c_str()));
  // Each value the simulated coder supplies must appear somewhere in the report text.
  for (const wchar_t* pszExpected : {L"LOT-42", L"INK-000017", L"27-07-31", L"300"})
    EXPECT_NE(std::wstring::npos, strReport.find(pszExpected)) << pszExpected;
}

TEST_F(EcbpCoder, AJobCommandGoesAfterAnEnquiry) {
  UseLanguage(97);
  const std::string strFrame = Bytes({0xEE, 0, 1, 5, 0xEA});
  EXPECT_TRUE(Print(strFrame, 65536).bResult);
  // The simulated coder receives exactly the one frame, with the enquiry handshake kept out of the
  // job frames.
  EXPECT_EQ(std::vector<std::string>{strFrame}, printer.JobFrames());
}

}  // namespace
