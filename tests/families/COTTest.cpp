// COT label printers without the DLL: the reply reader, the payload rule, the packet list as the
// printer acknowledges pages, the keep-alive, and the waits for the printer that failed-job
// handling ends, with a clock that moves only when told.

#include "DriverDevmode.h"
#include "TestHandler.h"
#include "direct/cot/TCOTPrinterHandlerClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void Take(CCOTReplies& replies, const std::string& strBytes) {
  replies.Take(reinterpret_cast<const BYTE*>(strBytes.data()), strBytes.size());
}

std::string Held(const CCOTReplies& replies) { return std::string(replies.Held().begin(), replies.Held().end()); }

TEST(COTReplies, SingleBytesQueueTheirKindAndStrayBytesStayInOrder) {
  CCOTReplies replies;
  Take(replies, std::string("\x06\x07\x02\x17\x11\x19x\x06", 8));
  EXPECT_EQ(2u, replies.ack.size());
  EXPECT_EQ(1u, replies.bel.size());
  EXPECT_EQ(1u, replies.etb.size());
  EXPECT_EQ(1u, replies.em.size());
  EXPECT_EQ(std::string("\x02x"), Held(replies));
  // A stray byte in front does not make the replies behind it count again.
  replies.ClearQueues();
  Take(replies, "");
  EXPECT_TRUE(replies.ack.empty());
  EXPECT_TRUE(replies.bel.empty());
  EXPECT_EQ(std::string("\x02x"), Held(replies));
}

TEST(COTReplies, StatusMessagesGiveTheirNumber) {
  const struct {
    const char* pszMessage;
    LONG nStatus;
  } cases[] = {{"\x01SC05\x04", 5},  {"\x01SC5\x04", 5},   {"\x01SC12\x04", 12}, {"\x01SC00\x04", 0},
               {"\x01SWR\x04", 2003}, {"\x01SWL\x04", 2003},
               // Content no status has: the printer's status is not known, never "Online" (0).
               {"\x01SWX\x04", STATUS_CODE_NO_ANSWER}, {"\x01SQ1\x04", STATUS_CODE_NO_ANSWER},
               {"\x01SCx\x04", STATUS_CODE_NO_ANSWER}, {"\x01S\x04", STATUS_CODE_NO_ANSWER}};
  for (const auto& c : cases) {
    CCOTReplies replies;
    Take(replies, c.pszMessage);
    ASSERT_EQ(1u, replies.statusCodes.size()) << c.pszMessage + 1;
    EXPECT_EQ(c.nStatus, replies.statusCodes.front()) << c.pszMessage + 1;
    EXPECT_TRUE(replies.Held().empty());
  }
}

TEST(COTReplies, PageAcknowledgementsNeedFiveDigits) {
  CCOTReplies replies;
  Take(replies, "\x01P10017\x04\x01P12\x04\x01P1x005\x04\x01P10005\x04");
  ASSERT_EQ(2u, replies.pages.size());
  EXPECT_EQ(17u, replies.pages[0]);
  EXPECT_EQ(5u, replies.pages[1]);
  EXPECT_TRUE(replies.Held().empty());
}

TEST(COTReplies, BufferSizeAndInfoFields) {
  CCOTReplies replies;
  Take(replies, "\x01" "B100000\x04\x01IDCOT;NLabel 4;V2.10;M3;A7;X2\x04");
  ASSERT_EQ(1u, replies.bufferSizeSeen.size());
  ASSERT_EQ(1u, replies.bufferSizes.size());
  EXPECT_EQ(100000, replies.bufferSizes.front());
  ASSERT_EQ(1u, replies.infoSeen.size());
  ASSERT_EQ(1u, replies.infos.size());
  const TCOTPrinterInfo& info = replies.infos.front();
  EXPECT_STREQ("Label 4", info.szN);
  EXPECT_STREQ("2.10", info.szV);
  EXPECT_EQ(3u, info.dwM);
  EXPECT_EQ(7u, info.dwA);
  EXPECT_EQ(1u, info.dwX);
  // A field shorter than two characters ends the fields: X behind it is not read.
  replies.ClearQueues();
  Take(replies, "\x01INShort;V;X2\x04\x01I" + std::string(300, 'N') + "\x04");
  ASSERT_EQ(2u, replies.infos.size());
  EXPECT_STREQ("Short", replies.infos[0].szN);
  EXPECT_EQ(0u, replies.infos[0].dwX);
  EXPECT_EQ(255u, strlen(replies.infos[1].szN));
  // A buffer size that is no number is seen, and tells no size.
  replies.ClearQueues();
  Take(replies, "\x01" "Bnone\x04\x01" "B\x04");
  EXPECT_EQ(2u, replies.bufferSizeSeen.size());
  EXPECT_TRUE(replies.bufferSizes.empty());
}

TEST(COTReplies, AMessageSplitOverReadsIsTakenWhenItsEndArrives) {
  CCOTReplies replies;
  Take(replies, "\x01SC0");
  EXPECT_TRUE(replies.statusCodes.empty());
  Take(replies, std::string("5\x04\x06", 3));
  ASSERT_EQ(1u, replies.statusCodes.size());
  EXPECT_EQ(5, replies.statusCodes.front());
  EXPECT_EQ(1u, replies.ack.size());
  EXPECT_TRUE(replies.Held().empty());
  // Inside a message only its end counts: the ACK byte is content.
  Take(replies, std::string("\x01SC\x06\x04", 5));
  EXPECT_EQ(1u, replies.ack.size());
}

TEST(COTPayload, EightyPercentOfTheBufferAtMost64KiB) {
  const struct {
    LONG nBufferSize;
    DWORD dwPayload;
  } cases[] = {{1000, 800}, {100000, 65536}, {81920, 65536}, {0, 0}, {-40, 0}, {7, 0}, {1, 0}, {8, 7}};
  for (const auto& c : cases) EXPECT_EQ(c.dwPayload, TCOTPrinterHandlerClass::MaximumPayload(c.nBufferSize)) << c.nBufferSize;
}

TEST(COTRequests, TheWireBytes) {
  EXPECT_EQ(std::string("\x05P10017\x04"), TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_PAGE_NUMBER, 17));
  EXPECT_EQ(std::string("\x05P10000\x04"), TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_PAGE_NUMBER, 0));
  EXPECT_EQ(std::string("\x01" "D\x07\x00\x00\x00~IGOFF;", 13),
            TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_KEEP_ALIVE));
}

DOC_INFO_1W g_DocInfo{const_cast<LPWSTR>(L"Labels"), nullptr, const_cast<LPWSTR>(L"RAW")};

// The replies of a healthy printer to the document handshake.
const std::deque<CFakeSystem::TRead> HANDSHAKE_REPLIES = {
    {"\x07"}, {"\x01IX1\x04"}, {"\x01SC00\x04"}, {"\x01" "B1000\x04"}};

// Failed-job handling on, as the driver's DEVMODE sets it: a job is given up after 30 s.
constexpr DWORD FAILED_JOB_TIMEOUT_MS = 30000;
void GiveUpFailedJobs(CFakeSystem& system) {
  system.m_vecDevmode = CDriverDevmode(200).LayoutA(33, 0, FAILED_JOB_TIMEOUT_MS / 1000, 1).Bytes();
}

// A wait the handler does not end by itself ends when the job is deleted: the spooler marks every
// job as being deleted this long after the test's start, so a wait that would never end fails the
// test instead of hanging it.
constexpr DWORD DELETED_AFTER_MS = 5 * FAILED_JOB_TIMEOUT_MS;
// Runs after every sleep of the handler, and deletes the jobs once that time has come.
void OnEverySleep(CFakeSystem& system, std::function<void()> onSleep) {
  const DWORD dwDeleteTick = system.m_dwTick + DELETED_AFTER_MS;
  system.m_onSleep = [&system, onSleep, dwDeleteTick] {
    if (onSleep) onSleep();
    if (system.m_dwTick >= dwDeleteTick) system.m_dwJobStatus |= JOB_STATUS_DELETING;
  };
}

bool Commanded(const CFakeSystem& system, DWORD dwCommand) {
  return std::find(system.m_vecJobCommands.begin(), system.m_vecJobCommands.end(), dwCommand) !=
         system.m_vecJobCommands.end();
}

BOOL StartDocument(TTestHandler<TCOTPrinterHandlerClass>& test, DWORD dwJobId) {
  return test.pHandler->StartDocument(const_cast<LPWSTR>(L"Label Printer"), dwJobId, 1,
                                      reinterpret_cast<LPBYTE>(&g_DocInfo));
}

// A handler whose document handshake ran against scripted replies.
struct TStartedHandler : TTestHandler<TCOTPrinterHandlerClass> {
  explicit TStartedHandler(const std::string& strInfo, bool bGiveUpFailedJobs = false) : TTestHandler(33) {
    if (bGiveUpFailedJobs) GiveUpFailedJobs(*pSystem);
    pSystem->m_dqReads = {{"\x07"}, {"\x01I" + strInfo + "\x04"}, {"\x01SC00\x04"}, {"\x01" "B1000\x04"}};
    bStarted = StartDocument(*this, 7);
    pSystem->m_strWritten.clear();
  }
  BOOL Step() {
    DWORD cbWritten = 0;
    return pHandler->WriteToPort(nullptr, 0, &cbWritten);
  }
  BOOL bStarted = FALSE;
};

TEST(COTKeepAlive, EveryFiveSecondsAFailedOneTakesXpp1OfflineUntilTheBel) {
  TStartedHandler test("X1");
  ASSERT_TRUE(test.bStarted);
  ASSERT_EQ(TCOTPrinterHandlerClass::DIALECT_XPP1, test.pHandler->Dialect());
  test.pSystem->m_dwTick += 4999;
  test.Step();
  EXPECT_EQ("", test.pSystem->m_strWritten);
  test.pSystem->m_dwTick += 1;
  test.Step();
  EXPECT_EQ(TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_KEEP_ALIVE), test.pSystem->m_strWritten);
  EXPECT_EQ(1u, test.pHandler->Online());

  test.pSystem->m_bWriteFails = true;
  test.pSystem->m_dwTick += 5000;
  test.Step();
  EXPECT_EQ(0u, test.pHandler->Online());
  EXPECT_EQ(XPP1_RESEND_WAIT_STATUS_OK, test.pHandler->Xpp1State());
  test.pSystem->m_dwTick += 250;
  test.Step();
  ASSERT_FALSE(test.pSystem->m_vecStatusTexts.empty());
  EXPECT_EQ(L"Power or network is offline", test.pSystem->m_vecStatusTexts.back());

  // Back online, the machine still waits for the printer's BEL; the BEL asks for its info.
  test.pSystem->m_bWriteFails = false;
  test.pSystem->m_dwTick += 5000;
  test.Step();
  EXPECT_EQ(1u, test.pHandler->Online());
  test.pSystem->m_strWritten.clear();
  test.Step();
  EXPECT_EQ("", test.pSystem->m_strWritten);
  test.pSystem->m_dqReads.push_back({"\x07"});
  test.Step();
  EXPECT_EQ("\x05I", test.pSystem->m_strWritten);
  EXPECT_EQ(XPP1_RESEND_WAIT_FOR_INFO, test.pHandler->Xpp1State());
}

TEST(COTKeepAlive, AFailedOneMakesXpp2WaitForTheStatus) {
  TStartedHandler test("X2");
  ASSERT_TRUE(test.bStarted);
  ASSERT_EQ(TCOTPrinterHandlerClass::DIALECT_XPP2, test.pHandler->Dialect());
  test.pSystem->m_bWriteFails = true;
  test.pSystem->m_dwTick += 5000;
  test.Step();
  EXPECT_EQ(0u, test.pHandler->Online());
  EXPECT_EQ(XPP2_RESEND_WAIT_STATUS_OK, test.pHandler->Xpp2State());
  test.pSystem->m_dwTick += 250;
  test.Step();
  ASSERT_FALSE(test.pSystem->m_vecStatusTexts.empty());
  EXPECT_EQ(L"Power or network is offline", test.pSystem->m_vecStatusTexts.back());
  // Once a keep-alive goes out again, a good status moves the wait on to the check before the resend.
  test.pSystem->m_bWriteFails = false;
  test.pSystem->m_dwTick += 5000;
  test.pSystem->m_dqReads.push_back({"\x01SC00\x04"});
  test.Step();
  EXPECT_EQ(XPP2_RESEND_INFO, test.pHandler->Xpp2State());
}

TEST(COTPackets, AnAcknowledgedPageLeavesTheListAlone) {
  TStartedHandler test("X2");
  ASSERT_TRUE(test.bStarted);
  CCOTPacketList& packets = test.pHandler->Packets();
  for (LONG nPage : {4, 5, 6, 5}) packets.Append(nPage);
  test.pSystem->m_dqReads.push_back({"\x01P10005\x04"});
  test.Step();
  ASSERT_EQ(3u, packets.Size());
  packets.FillResend();
  std::vector<LONG> vecPages;
  while (TCOTPacket* pPacket = packets.FirstResend()) {
    vecPages.push_back(pPacket->nPage);
    packets.DropFirstResend();
  }
  EXPECT_EQ((std::vector<LONG>{4, 6, 5}), vecPages);
}

TEST(COTPackets, DataIsCutToThePayloadAndKeptWithItsPage) {
  TStartedHandler test("X1");
  ASSERT_TRUE(test.bStarted);
  ASSERT_EQ(800u, test.pHandler->MaximumPayload());
  test.pHandler->Packets().Append(1);
  std::string strData(1000, 'A');
  DWORD cbData = 1000, cbHeader = 0;
  LPBYTE pPacket = test.pHandler->PrepareDataToSend(reinterpret_cast<LPBYTE>(strData.data()), &cbData, &cbHeader);
  EXPECT_EQ(794u, cbData);
  EXPECT_EQ(6u, cbHeader);
  EXPECT_EQ(std::string("\x01" "D\x1a\x03\x00\x00", 6), std::string(reinterpret_cast<char*>(pPacket), 6));
  EXPECT_EQ(800u, test.pHandler->Packets().Last()->vecData.size());
  DWORD cbWritten = 800;
  test.pHandler->OnDataSent(&cbWritten);
  EXPECT_EQ(794u, cbWritten);
  cbWritten = 4;
  test.pHandler->OnDataSent(&cbWritten);
  EXPECT_EQ(0u, cbWritten);
}

// Printers that never finish the handshake: each sleep of the handshake is a moment in which the
// printer may send something.
struct TUnfinishedHandshake {
  const char* pszPrinter;
  bool bRings;  // the printer rings its BEL, so the handshake asks for its info
  std::function<std::string(const std::string& strReceived)> send;  // what it sends, from what it got
};
const TUnfinishedHandshake UNFINISHED_HANDSHAKES[] = {
    {"silent", false, [](const std::string&) { return std::string(); }},
    {"silent after its BEL", true, [](const std::string&) { return std::string(); }},
    // Stray bytes and a message of a kind the printer has not got.
    {"garbage", true, [](const std::string&) { return std::string("\x02\xFF?junk\x1b\x01Qjunk\x04", 14); }},
    {"echo", true, [](const std::string& strReceived) { return strReceived; }},
    {"trickle", true, [](const std::string&) { return std::string("."); }},
    {"flood", true, [](const std::string&) { return std::string(CCOTReplies::READ_LIMIT, 'A'); }},
};

TEST(COTHandshake, APrinterThatNeverFinishesItIsNotAccessibleAtTheFailedJobTimeOut) {
  for (const TUnfinishedHandshake& printer : UNFINISHED_HANDSHAKES) {
    SCOPED_TRACE(printer.pszPrinter);
    TTestHandler<TCOTPrinterHandlerClass> test(33);
    CFakeSystem& system = *test.pSystem;
    GiveUpFailedJobs(system);
    if (printer.bRings) system.m_dqReads.push_back({"\x07"});
    size_t nSeen = 0;
    OnEverySleep(system, [&] {
      std::string strSent = printer.send(system.m_strWritten.substr(nSeen));
      nSeen = system.m_strWritten.size();
      if (!strSent.empty()) system.m_dqReads.push_back({strSent});
    });

    const DWORD dwStart = system.m_dwTick;
    SetLastError(0);
    EXPECT_FALSE(StartDocument(test, 7));
    EXPECT_EQ(DWORD(ERROR_READ_FAULT), GetLastError());
    // Within the time-out and one round of the handshake (its pause of 100 ms).
    EXPECT_LE(system.m_dwTick - dwStart, FAILED_JOB_TIMEOUT_MS + 100);
    ASSERT_FALSE(system.m_vecStatusTexts.empty());
    EXPECT_EQ(L"Error - Not Accessible", system.m_vecStatusTexts.back());
    // The lower document is ended and the port is free; the job stays until it comes back.
    EXPECT_EQ(0u, test.context.m_dwOpenDocuments);
    EXPECT_EQ(0, system.m_nOpenPrinters);
    EXPECT_EQ(DWORD(IDLE), test.context.m_dwPortState);
    EXPECT_FALSE(Commanded(system, JOB_CONTROL_DELETE));

    // The spooler offers the job again: it is taken without a handshake, its data go nowhere, and
    // its end deletes it.
    system.m_onSleep = nullptr;
    system.m_dqReads.clear();
    system.m_strWritten.clear();
    ASSERT_TRUE(StartDocument(test, 7));
    std::string strData = "LABEL";
    DWORD cbTaken = 0;
    EXPECT_TRUE(test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(strData.data()), 5, &cbTaken));
    EXPECT_EQ(5u, cbTaken);
    test.pHandler->EndDocument();
    EXPECT_EQ("", system.m_strWritten);
    EXPECT_TRUE(Commanded(system, JOB_CONTROL_DELETE));

    // The next job starts clean with a printer that answers.
    system.m_vecJobCommands.clear();
    system.m_vecStatusTexts.clear();
    system.m_dwJobStatus = 0;
    system.m_dqReads = HANDSHAKE_REPLIES;
    EXPECT_TRUE(StartDocument(test, 8));
    EXPECT_EQ(TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_INFO) +
                  TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_STATUS) +
                  TCOTPrinterHandlerClass::RequestBytes(TCOTPrinterHandlerClass::SEND_BUFFER_SIZE),
              system.m_strWritten);
    test.pHandler->EndDocument();
    EXPECT_TRUE(Commanded(system, JOB_CONTROL_SENT_TO_PRINTER));
    EXPECT_FALSE(Commanded(system, JOB_CONTROL_DELETE));
    EXPECT_TRUE(system.m_vecStatusTexts.empty());
  }
}

// An xpp2 document ends once every page but one is acknowledged; two pages stay unacknowledged
// here. Failed-job handling gives the job up at its time-out and the end deletes it; without it,
// only the job's deletion ends the wait.
TEST(COTLastPage, TheWaitEndsAtTheFailedJobTimeOutOrWhenTheJobIsDeleted) {
  for (bool bGiveUp : {true, false}) {
    SCOPED_TRACE(bGiveUp ? "failed-job handling on" : "failed-job handling off");
    TStartedHandler test("X2", bGiveUp);
    ASSERT_TRUE(test.bStarted);
    test.pHandler->Packets().Append(1);
    test.pHandler->Packets().Append(2);
    OnEverySleep(*test.pSystem, nullptr);
    const DWORD dwStart = test.pSystem->m_dwTick;
    test.pHandler->EndDocument();
    const DWORD dwTaken = test.pSystem->m_dwTick - dwStart;
    if (bGiveUp) {
      // Within the time-out and one round of the wait (its pause of 50 ms).
      EXPECT_LE(dwTaken, FAILED_JOB_TIMEOUT_MS + 50);
      EXPECT_GT(dwTaken, FAILED_JOB_TIMEOUT_MS);
    } else {
      EXPECT_GE(dwTaken, DELETED_AFTER_MS);
    }
    EXPECT_TRUE(Commanded(*test.pSystem, JOB_CONTROL_DELETE));
    EXPECT_FALSE(Commanded(*test.pSystem, JOB_CONTROL_SENT_TO_PRINTER));
  }
}

// A printer that acknowledges its pages at once: the wait starts no failed-job time-out that would
// hold the end of the job or delete it.
TEST(COTLastPage, AnAcknowledgedDocumentEndsAtOnceWithFailedJobHandlingOn) {
  TStartedHandler test("X2", true);
  ASSERT_TRUE(test.bStarted);
  test.pHandler->Packets().Append(1);
  test.pHandler->Packets().Append(2);
  test.pSystem->m_dqReads.push_back({"\x01P10001\x04"});
  const DWORD dwStart = test.pSystem->m_dwTick;
  test.pHandler->EndDocument();
  EXPECT_LT(test.pSystem->m_dwTick - dwStart, 1000u);
  EXPECT_TRUE(Commanded(*test.pSystem, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_FALSE(Commanded(*test.pSystem, JOB_CONTROL_DELETE));
}

// A printer that stops answering in the middle of a job: after the first packet's worth of data
// it acknowledges nothing, so every further offer of the spooler is taken by nothing. Failed-job
// handling gives the job up at its time-out: the rest is taken and sent nowhere, and the job's end
// deletes it. Without failed-job handling only the job's deletion ends the wait.
TEST(COTJobData, APrinterThatStopsAnsweringHoldsTheJobOnlyUntilTheFailedJobTimeOut) {
  constexpr DWORD OFFER_PAUSE_MS = 1000;
  for (const char* pszDialect : {"X1", "X2"}) {
    for (bool bGiveUp : {true, false}) {
      SCOPED_TRACE(std::string(pszDialect) + (bGiveUp ? ", failed-job handling on" : ", failed-job handling off"));
      TStartedHandler test(pszDialect, bGiveUp);
      ASSERT_TRUE(test.bStarted);
      std::string strData(2000, 'D');
      size_t nTaken = 0;
      const DWORD dwStart = test.pSystem->m_dwTick;
      DWORD dwLastTaken = dwStart;
      for (int nOffer = 0; nOffer < 100 && nTaken < strData.size(); ++nOffer) {
        DWORD cbTaken = 0;
        EXPECT_TRUE(test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(strData.data()) + nTaken,
                                               static_cast<DWORD>(strData.size() - nTaken), &cbTaken));
        if (cbTaken != 0) dwLastTaken = test.pSystem->m_dwTick;
        nTaken += cbTaken;
        test.pSystem->m_dwTick += OFFER_PAUSE_MS;
      }
      auto DataWritten = [&] { return std::count(test.pSystem->m_strWritten.begin(), test.pSystem->m_strWritten.end(), 'D'); };
      const auto nWritten = DataWritten();
      EXPECT_LT(nWritten, 1000);  // the first packet's worth
      if (!bGiveUp) {
        EXPECT_LT(nTaken, strData.size());
        continue;
      }
      EXPECT_EQ(strData.size(), nTaken);
      // The last data were taken once the time-out had run, and went nowhere.
      EXPECT_GT(dwLastTaken - dwStart, FAILED_JOB_TIMEOUT_MS);
      EXPECT_LE(dwLastTaken - dwStart, FAILED_JOB_TIMEOUT_MS + 3 * OFFER_PAUSE_MS);
      OnEverySleep(*test.pSystem, nullptr);
      test.pHandler->EndDocument();
      EXPECT_EQ(nWritten, DataWritten());
      EXPECT_TRUE(Commanded(*test.pSystem, JOB_CONTROL_DELETE));
      EXPECT_FALSE(Commanded(*test.pSystem, JOB_CONTROL_SENT_TO_PRINTER));
    }
  }
}

}  // namespace
