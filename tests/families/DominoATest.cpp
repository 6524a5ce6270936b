// Domino A-series coders: the job-stream commands, names and replies alone, and a simulated coder
// behind the real DLL for the status poll, the message store, the recall channel and the job's
// verdict on the coder's state.

#include "direct/dominoa/CDominoAPortReader.h"
#include "DominoAPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "InMemoryRegistry.h"
#include "PrintJobFixture.h"
#include "FakeSystem.h"
#include "TestHandler.h"
#include "TestModeSetting.h"
#include "direct/dominoa/TDominoAPrinterHandlerClass.h"
#include "direct/dominoa/TParseHandler_DominoA.h"

#include <cstring>
#include <vector>

namespace {

// Each int is truncated to one char, so values above 255 lose their high bits.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string str;
  for (int b : bytes) str += static_cast<char>(b);
  return str;
}

// The driver's store command: "!COMMAND!", the big-endian length, the two header bytes the
// handler rewrites, then the message.
std::string StoreCommand(const std::string& strMessage) {
  const DWORD dwLength = static_cast<DWORD>(strMessage.size() + 2);
  return "!COMMAND!" + Bytes({int(dwLength >> 24), int((dwLength >> 16) & 0xFF), int((dwLength >> 8) & 0xFF),
                              int(dwLength & 0xFF), 0x4D, 0x00}) +
         strMessage;
}

// The data length follows the four-byte ESC "##0" prefix, low byte first, then the high byte. For
// example, "ABC" gives ...,3,0,"ABC", which is 9 bytes in all.
std::string RecallData(const std::string& strData) {
  return Bytes({0x1B, '#', '#', '0', int(strData.size() & 0xFF), int(strData.size() >> 8)}) + strData;
}

// A recall frame with a zero length, used as the end marker.
const std::string RECALL_END = Bytes({0x1B, '#', '#', '0', 0, 0});

// The store defaults to 2, which is the registry value "Store_2" that NameTable reads.
std::string Settings(WORD wFlags, WORD wMode, WORD wStore = 2) {
  DriverRecords::TSettings settings;
  settings.bTrackingVersion = 2;  // the record is kept, and with it its words
  settings.wFlags = wFlags;
  settings.wMode = wMode;
  settings.wStore = wStore;
  return DriverRecords::SettingsRecord(settings);
}

// Settings words: F bit 1 and bit 3 make a select job (M 0), F bit 1 a recall job (M 1), F bit 2
// without bit 1 a store into a free slot (M 1: selected after storing).
constexpr WORD F_SELECT = 2 | 8, F_RECALL = 2, F_FREE_SLOT = 4;

// --- Alone ---

TEST(DominoAMessageName, TheDocumentNameLosesFileCharactersAndItsLastExtension) {
  // File-name characters are dropped and everything from the last dot on is cut. The "a.b" case
  // shows the cut happens before any length limit, and 200 characters without a dot are cut to
  // 126.
  const struct {
    std::wstring strDocument, strName;
  } cases[] = {{L"Line 1: a*b.prn", L"Line 1 ab"}, {L"x.y.z", L"x.y"}, {L"no dot", L"no dot"},
               {L"\\/%:*?\"<>|", L""},         {L"a.b" + std::wstring(200, L'c'), L"a"},
               {std::wstring(200, L'n'), std::wstring(126, L'n')}};
  for (const auto& c : cases) EXPECT_EQ(c.strName, MakeMessageName(c.strDocument)) << c.strDocument;
}

// The command's length is unknown until 15 bytes have come: the 9 of "!COMMAND!", 4 length bytes
// and 2 header bytes. It is then the big-endian value plus 13, so 0x10 gives 29, and an all-0xFF
// length saturates at MAXDWORD.
TEST(DominoAParseHandler, TheStoreCommandIsItsLengthAndThirteenBytesOnceFifteenHaveCome) {
  TParseHandler_DominoA parser;
  parser.RegisterCommands();
  const struct {
    std::string strData;
    bool bKnown;
    DWORD dwLength;
  } cases[] = {
      {"!COMMAND!" + Bytes({0, 0, 0, 0x10, 1}), false, 0},            // 14 bytes: not yet
      {"!COMMAND!" + Bytes({0, 0, 0, 0x10, 1, 2}), true, 29},
      {"!COMMAND!" + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 2}), true, MAXDWORD},  // never wraps
  };
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    EXPECT_EQ(c.bKnown, parser.GetCommandLength(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                static_cast<DWORD>(c.strData.size()), TParseHandler_DominoA::COMMAND_STORE,
                                                dwLength));
    // The length is checked only when the command is recognised; otherwise its value is not
    // defined by the call.
    if (c.bKnown) {
      EXPECT_EQ(c.dwLength, dwLength);
    }
  }
  DWORD dwLength = 0;
  // Six header bytes are enough to size a recall frame: "ABC" gives the full 9 bytes. The plain
  // recall command is a fixed 35 bytes and needs no data.
  const std::string strRecall = RecallData("ABC");
  ASSERT_TRUE(parser.GetCommandLength(reinterpret_cast<const BYTE*>(strRecall.data()), 6,
                                      TParseHandler_DominoA::COMMAND_RECALL_DATA, dwLength));
  EXPECT_EQ(strRecall.size(), dwLength);
  EXPECT_TRUE(parser.GetCommandLength(nullptr, 0, TParseHandler_DominoA::COMMAND_RECALL, dwLength));
  EXPECT_EQ(35u, dwLength);
}

// A name reply is complete once its N characters came; the name keeps at most 127 of them.
TEST(DominoANameReply, CompleteOnItsCharactersAndCutAfter127) {
  // Each character is two bytes, 0 and then a letter, after a big-endian two-byte count. A reply
  // one byte short must not be recognised, and names longer than 127 are cut to 127.
  for (int nLength : {0, 1, 127, 200}) {
    std::string strReply = Bytes({5, 1, 0, 0x96, nLength >> 8, nLength & 0xFF});
    for (int i = 0; i < nLength; ++i) strReply += Bytes({0, 'a' + i % 26});
    EXPECT_FALSE(ReaderRecognises<CDominoAPortReader>(strReply.substr(0, strReply.size() - 1), DOMINOA_REPLY_NAME))
        << nLength;
    std::string strFrame;
    ASSERT_TRUE(ReaderRecognises<CDominoAPortReader>(strReply, DOMINOA_REPLY_NAME, &strFrame)) << nLength;
    const std::wstring strName = NameFromReply(strFrame, false);
    EXPECT_EQ(static_cast<size_t>(std::min(nLength, 127)), strName.size()) << nLength;
    if (nLength > 0) {
      EXPECT_EQ(L'a', strName[0]);
    }
    EXPECT_EQ(strName, NameFromReply(strFrame, true)) << nLength;
  }
  // A reply of 9,1,0,0x96,9 is complete at five bytes and reads as the error reply.
  EXPECT_TRUE(ReaderRecognises<CDominoAPortReader>(Bytes({9, 1, 0, 0x96, 9}), DOMINOA_REPLY_NAME));
  EXPECT_TRUE(IsDominoAErrorReply(Bytes({9, 1, 0, 0x96, 9})));
}

TEST(DominoAContentReply, CompleteOnItsLengthOrTheErrorAcknowledgement) {
  // The header claims 6 text bytes after 12 header bytes, but only 3 follow. The reader still
  // treats 15 bytes as complete and ignores trailing bytes, and the text decodes from the bytes
  // present.
  const std::string strReply = Bytes({8, 1, 0, 0x2F, 0, 0, 0, 0, 6, 0, 0, 0, 'A', 0, 'B'});
  EXPECT_FALSE(ReaderRecognises<CDominoAPortReader>(strReply.substr(0, 14)));
  std::string strFrame;
  ASSERT_TRUE(ReaderRecognises<CDominoAPortReader>(strReply + "more", -1, &strFrame));
  std::wstring strText;
  ASSERT_TRUE(GetMessageText(strFrame, strText));
  EXPECT_EQ(L"AB", strText);  // the odd last byte pairs with a zero
  // The error acknowledgement is found even after two leading bytes that belong to no reply.
  EXPECT_TRUE(ReaderRecognises<CDominoAPortReader>("xx" + Bytes({9, 1, 0, 0x2F, 7})));
  // A header claiming three text bytes with none present yields no text.
  EXPECT_FALSE(GetMessageText(Bytes({8, 1, 0, 0x2F, 0, 0, 0, 0, 3, 0, 0, 0}), strText));
}

// --- The state machine over a fake port ---

DOC_INFO_1W g_DocInfo{const_cast<LPWSTR>(L"Message.prn"), nullptr, const_cast<LPWSTR>(L"RAW")};

// Drives the handler for language 42 directly over the fake system. The reference dynamic_cast
// throws std::bad_cast if the handler has another type.
struct TDominoAJob {
  TTestHandler<> test{42};
  TDominoAPrinterHandlerClass& handler = dynamic_cast<TDominoAPrinterHandlerClass&>(*test.pHandler);

  // A job started, its settings record taken: the scanner acts on it with the next offer, whose
  // byte the machine's first step does not take.
  explicit TDominoAJob(WORD wFlags, WORD wMode) {
    // The document name "Message.prn" is what later becomes the "Message" entry in the name table.
    EXPECT_TRUE(handler.StartDocument(const_cast<LPWSTR>(L"Label Printer"), 7, 1, reinterpret_cast<LPBYTE>(&g_DocInfo)));
    // The settings record is taken whole, while "X" is taken as 0 bytes, leaving the machine at
    // its first step.
    for (std::string strData : {Settings(wFlags, wMode), std::string("X")}) {
      DWORD cbTaken = 0;
      EXPECT_TRUE(handler.WriteToPort(reinterpret_cast<LPBYTE>(strData.data()), static_cast<DWORD>(strData.size()), &cbTaken));
      EXPECT_EQ(strData == "X" ? 0u : strData.size(), cbTaken);
    }
  }
  // Queued replies are returned by the fake system's reads in the order they were pushed.
  void Reply(const std::string& strBytes) { test.pSystem->m_dqReads.push_back({strBytes}); }
  // The buffer offered until the machine takes some of it (at most 50 offers): the bytes taken.
  DWORD Offer(std::string strData) {
    // A state that only queries the coder takes no bytes, so the same buffer is offered again.
    // After 50 offers with nothing taken, Offer gives 0.
    for (int nOffers = 0; nOffers < 50; ++nOffers) {
      DWORD cbWritten = 0;
      handler.SendToPrinter(reinterpret_cast<LPBYTE>(strData.data()), static_cast<DWORD>(strData.size()), &cbWritten, 0,
                            0, nullptr);
      if (cbWritten != 0) return cbWritten;
    }
    return 0;
  }
  // Queues one reply for each of the status poll's four requests, in the order 0x9A, 0xC7, 0xC8,
  // 0xD0 seen in the poll test.
  void ReadyPrinter() {
    Reply(Bytes({5, 1, 0, 0x9A, 0, 0, 0x07, 0xD3}));
    Reply(Bytes({5, 1, 0, 0xC7, 0, 1}));
    Reply(Bytes({5, 1, 0, 0xC8, 0, 1}));
    Reply(Bytes({5, 1, 1, 0xD0, 0, 0}));
  }
};

// The message follows its store request in the pieces the spooler offers; the coder acknowledges
// it once, after the last.
TEST(DominoAStoreJob, TheMessageGoesOutInPiecesAndIsAcknowledgedOnce) {
  // The replies are consumed in order: the slot-1 query, the free-slot query, then the
  // acknowledgement. The first 15 bytes are taken as the store header, and the following pieces
  // are taken whole until the 10 message bytes are complete.
  TDominoAJob job(F_FREE_SLOT, 0);
  job.ReadyPrinter();
  job.Reply(Bytes({5, 1, 0, 0xB9, 0}));               // slot 1 is empty
  job.Reply(Bytes({8, 1, 0, 0x3C, 0, 5}));            // slot 5 is free
  job.Reply(Bytes({8, 1, 0, 0x3B, 0, 0}));            // the message's acknowledgement
  const std::string strCommand = StoreCommand("0123456789");
  EXPECT_EQ(15u, job.Offer(strCommand.substr(0, 15)));
  EXPECT_EQ(DOMINO_STATE_SEND_DATA, job.handler.State());
  EXPECT_EQ(4u, job.Offer("0123"));
  EXPECT_EQ(3u, job.Offer("456"));
  EXPECT_EQ(DOMINO_STATE_SEND_DATA, job.handler.State());
  // The acknowledgement is still queued, showing the coder is not read between data pieces.
  EXPECT_EQ(1u, job.test.pSystem->m_dqReads.size());  // no acknowledgement awaited yet
  EXPECT_EQ(3u, job.Offer("789"));                     // the last piece goes to the next state
  EXPECT_EQ(DOMINO_STATE_IDLE, job.handler.State());
  EXPECT_TRUE(job.test.pSystem->m_dqReads.empty());
  EXPECT_EQ(L"Message", std::wstring(job.handler.NameTableEntry(5)));
  const std::string strWritten = job.test.pSystem->m_strWritten;
  // The last 22 bytes are the 12-byte request header, carrying the length 12 and slot 5 in place
  // of the second header byte, followed by the 10 message bytes.
  EXPECT_EQ(Bytes({7, 1, 0, 0x3B, 2, 8, 0, 0, 0, 12, 0x4D, 5}) + "0123456789",
            strWritten.substr(strWritten.size() - 22));
  job.handler.EndDocument();
}

// Cut to 14 bytes, the store command is shorter than the 15-byte header the parser needs, so the
// idle state takes the bytes as an unknown command and reports it.
TEST(DominoAStoreJob, AStoreCommandShorterThanItsHeaderIsNotFound) {
  TDominoAJob job(F_FREE_SLOT, 0);
  job.ReadyPrinter();
  job.Reply(Bytes({5, 1, 0, 0xB9, 0}));
  job.Reply(Bytes({8, 1, 0, 0x3C, 0, 5}));
  EXPECT_EQ(14u, job.Offer(StoreCommand("").substr(0, 14)));  // taken by the idle state
  EXPECT_EQ(L"Error - Store add error: Command not found.", job.test.pSystem->m_vecStatusTexts.back());
  EXPECT_EQ(DOMINO_STATE_IDLE, job.handler.State());
  job.handler.EndDocument();
}

// A recall reply that does not come reopens the second channel and sends the data again, for as
// long as it takes.
TEST(DominoARecall, ATimedOutReplyReopensTheChannelAndSendsAgain) {
  // No reply is queued, so every attempt times out. Across the 50 offers the fake clock advances
  // by at least 2000 ms and the channel's document is restarted at least 3 times. Once an ACK
  // (0x06) is queued, the same frame is taken whole, and the written data begins with that frame
  // twice.
  TDominoAJob job(F_RECALL, 1);
  CFakeSystem& system = *job.test.pSystem;
  const std::string strData = RecallData("ABC");
  const int nStartDocs = system.m_nStartDocCalls;
  const DWORD dwStart = system.m_dwTick;
  EXPECT_EQ(0u, job.Offer(strData));
  EXPECT_GE(system.m_dwTick - dwStart, 2000u);
  EXPECT_EQ(L"Error - DOMINO_RECALL_SEND_DATA : Error reading from port - Retrying", system.m_vecStatusTexts.back());
  EXPECT_GE(system.m_nStartDocCalls - nStartDocs, 3);
  job.Reply(std::string(1, 0x06));
  EXPECT_EQ(strData.size(), job.Offer(strData));
  EXPECT_EQ(DOMINO_STATE_IDLE, job.handler.State());
  EXPECT_EQ(strData + strData, system.m_strWritten.substr(0, 2 * strData.size()));
  job.handler.EndDocument();
}

// --- Through the DLL ---

class DominoA : public CPrintJobFixture<CDominoAPrinter> {
protected:
  // Each test here drives the simulated Domino A coder through the DLL on language 42.
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(42);
  }

  // Queues a job and runs it under the given document name, offering the data in cbBlock-sized
  // buffers with at most nMaxEmptyOffers empty offers, and always ends the document.
  TJobRun RunNamed(const std::wstring& strDocument, const std::string& strData, size_t cbBlock = 65536,
                   int nMaxEmptyOffers = 1000) {
    TJobRun run;
    run.dwJobId = QueueJob();
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, run.dwJobId, strDocument));
    run.outcome = spooler.Write(hPort, strData, cbBlock, nMaxEmptyOffers);
    spooler.EndDoc(hPort);
    return run;
  }

  // The name table kept for the printer and store: its count and entries.
  bool NameTable(DWORD& dwCount, std::vector<std::wstring>& vecNames, int nStore = 2) {
    DWORD dwType = 0;
    std::vector<BYTE> vecValue;
    if (!spooler.Registry().GetValue(
            CInMemoryRegistry::CurrentUserKey(L"SOFTWARE\\Dastrel\\VornDrivers\\DominoA\\" + std::wstring(PRINTER)),
            L"Store_" + std::to_wstring(nStore), dwType, vecValue))
      return false;
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), dwType);
    EXPECT_EQ(65540u, vecValue.size());
    if (vecValue.size() != 65540u) return false;
    memcpy(&dwCount, vecValue.data(), 4);
    vecNames.clear();
    for (size_t i = 0; i < 256; ++i) {
      const auto* pEntry = reinterpret_cast<const wchar_t*>(vecValue.data() + 4 + i * 256);
      vecNames.emplace_back(pEntry, wcsnlen(pEntry, 128));
    }
    return true;
  }
};

// One ended document carries the four 4-byte requests. The second Block(), made after the coder's
// state has changed, still returns the first answer without a new document, and the state is asked
// only once.
TEST_F(DominoA, TheStatusPollAsksFourTimesInItsOwnDocumentAndServesTheBlockFor20Seconds) {
  printer.SetState(2003, 19);
  printer.SetLevels(2, 7);
  const TPrinterStatus status = Block();
  EXPECT_EQ(2003, status.nStatusCode);
  EXPECT_EQ(2003, status.anNativeCodes[0]);
  EXPECT_EQ(19, status.anNativeCodes[1]);  // the fault number
  EXPECT_EQ(0, status.anNativeCodes[2]);
  EXPECT_EQ(32703, status.awLevels[7]);  // C7 2
  EXPECT_EQ(32700, status.awLevels[6]);  // C8 7: no level
  const auto vecDocuments = printer.Documents();
  ASSERT_EQ(1u, vecDocuments.size());
  EXPECT_TRUE(vecDocuments[0].bEnded);
  EXPECT_EQ(Bytes({4, 1, 0, 0x9A, 4, 1, 0, 0xC7, 4, 1, 0, 0xC8, 4, 1, 1, 0xD0}), vecDocuments[0].strData);

  printer.SetState(2019, 3);
  const TPrinterStatus again = Block();
  EXPECT_EQ(2003, again.nStatusCode);
  EXPECT_EQ(19, again.anNativeCodes[1]);
  EXPECT_EQ(1u, printer.Documents().size());
  EXPECT_EQ(1, printer.RequestCount("state"));
}

// If the poll's document cannot start, the coder is reported as not reached and nothing is sent.
TEST_F(DominoA, APollWhoseDocumentCannotStartDoesNotReachThePrinter) {
  printer.FailNextStartDocs(1, ERROR_NOT_READY);
  const TPrinterStatus status = Block();
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]);
  EXPECT_EQ("", printer.Received());
}

// Languages 66 and 68 get no answer and send nothing, not even a document.
TEST_F(DominoA, TheExtendedCodersAreNeverAsked) {
  for (DWORD dwLanguage : {66u, 68u}) {
    UseLanguage(dwLanguage);
    const TPrinterStatus status = Block();
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode) << dwLanguage;
  }
  EXPECT_EQ("", printer.Received());
  EXPECT_TRUE(printer.Documents().empty());
}

// A free-slot store with mode 1 asks for a free slot, adds the message in slot 1 of store 2, and
// then selects it; the "!COMMAND!" prefix itself is never forwarded. The kept table records the
// cleaned document name at entry 1. After the port is reopened, the select job finds that entry
// without a "count" request, so selects total 2, and its recall data go out under the ":16000"
// channel document.
TEST_F(DominoA, AStoredMessageIsFoundByItsNameAfterThePortWasReopened) {
  const std::string strMessage = "MESSAGE-DATA-0123456789";
  const std::string strSettings = Settings(F_FREE_SLOT, 1);
  // The store command reaches the monitor in two spooler buffers.
  const TJobRun store = RunNamed(L"Line 1: a*b.prn", strSettings + StoreCommand(strMessage), strSettings.size() + 20);
  EXPECT_TRUE(store.outcome.bResult);
  EXPECT_EQ(1, printer.RequestCount("free slot"));
  EXPECT_EQ(1, printer.RequestCount("add"));
  EXPECT_EQ(0, printer.RequestCount("count"));
  const auto messages = printer.Messages(2);
  ASSERT_EQ(1u, messages.count(1));
  EXPECT_EQ(strMessage, messages.at(1).strData);
  EXPECT_EQ(std::make_pair(BYTE(2), WORD(1)), printer.Selected());
  EXPECT_EQ(std::string::npos, printer.Received().find("!COMMAND!"));
  DWORD dwCount = 0;
  std::vector<std::wstring> vecNames;
  ASSERT_TRUE(NameTable(dwCount, vecNames));
  EXPECT_EQ(256u, dwCount);
  EXPECT_EQ(L"Line 1 ab", vecNames[1]);

  spooler.ClosePort(hPort);
  hPort = spooler.OpenPort(L"USB001", PRINTER, printer);
  ASSERT_NE(nullptr, hPort);
  const std::string strRecall = RecallData("RECALLED");
  const TJobRun select = RunNamed(L"Line 1: a*b.prn", Settings(F_SELECT, 0) + strRecall + RECALL_END);
  EXPECT_TRUE(select.outcome.bResult);
  EXPECT_EQ(0, printer.RequestCount("count"));
  EXPECT_EQ(2, printer.RequestCount("select"));
  EXPECT_EQ(strRecall, printer.RecallData());
  EXPECT_EQ(L"Line 1: a*b.prn|PORT:16000", printer.Documents().back().strName);
}

// A message the kept table and the coder both name is replaced in its slot.
TEST_F(DominoA, AMessageTheCoderConfirmsIsUpdatedInItsSlot) {
  // Puts "Job" at entry 4 of a kept table (offset 4 + 4*256) before the coder, too, holds a
  // message named "Job" in slot 4.
  std::vector<BYTE> vecTable(65540, 0);
  const std::wstring strName = L"Job";
  memcpy(vecTable.data() + 4 + 4 * 256, strName.c_str(), strName.size() * sizeof(wchar_t));
  spooler.Registry().SetValue(
      CInMemoryRegistry::CurrentUserKey(L"SOFTWARE\\Dastrel\\VornDrivers\\DominoA\\" + std::wstring(PRINTER)),
      L"Store_2", REG_BINARY, vecTable);
  printer.PutMessage(2, 4, {L"Job", L"", "OLD", false});
  // Flags 0 neither select nor look for a free slot, so a name found in both the table and the
  // coder leads to an update rather than an add.
  const TJobRun run = RunNamed(L"Job.prn", Settings(0, 0) + StoreCommand("NEW-MESSAGE"));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(1, printer.RequestCount("update"));
  EXPECT_EQ(0, printer.RequestCount("add"));
  EXPECT_EQ(0, printer.RequestCount("select"));
  EXPECT_EQ("NEW-MESSAGE", printer.Messages(2).at(4).strData);
}

// Without a kept table, the slots are counted and then probed; slot 7's table entry becomes
// "Line7", the second of its two names, and that is the slot selected.
TEST_F(DominoA, AMissingNameIsLookedForInARebuiltTable) {
  printer.PutMessage(2, 2, {L"Alpha", L"", "", false});
  printer.PutMessage(2, 7, {L"007.lbl", L"Line7", "", false});
  printer.PutMessage(2, 9, {L"Omega", L"", "", false});
  const TJobRun run = RunNamed(L"Line7.prn", Settings(F_SELECT, 0) + RecallData("X"));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(1, printer.RequestCount("count"));
  EXPECT_EQ(9, printer.RequestCount("exists"));  // stops after the third name
  EXPECT_EQ(3, printer.RequestCount("name"));
  EXPECT_EQ(1, printer.RequestCount("content"));
  EXPECT_EQ(std::make_pair(BYTE(2), WORD(7)), printer.Selected());
  DWORD dwCount = 0;
  std::vector<std::wstring> vecNames;
  ASSERT_TRUE(NameTable(dwCount, vecNames));
  EXPECT_EQ(L"Alpha", vecNames[2]);
  EXPECT_EQ(L"Line7", vecNames[7]);
  EXPECT_EQ(L"Omega", vecNames[9]);
}

// Slot 5's name query gets the error reply, so no name matches "Nothing" and the job fails before
// any select.
TEST_F(DominoA, ANameNotOnThePrinterFailsTheSelectJob) {
  printer.PutMessage(2, 2, {L"Alpha", L"", "", false});
  printer.PutMessage(2, 5, {L"Broken", L"", "", true});  // its name query gets the error reply
  const TJobRun run = RunNamed(L"Nothing.prn", Settings(F_SELECT, 0) + RecallData("X"));
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(2, printer.RequestCount("name"));
  EXPECT_EQ(0, printer.RequestCount("select"));
  EXPECT_EQ(L"Error - Label \"Nothing\" not found on printer.", LastJobText(run.dwJobId));
}

// Only the first frame reaches the coder's recall data, and no state poll is made. A second job
// holding only the end marker leaves that data unchanged.
TEST_F(DominoA, RecallDataGoToTheSecondChannelUntilTheCoderAcknowledges) {
  const TJobRun run = RunNamed(L"Recall.prn", Settings(F_RECALL, 1) + RecallData("FIRST") + RecallData("SECOND") + RECALL_END);
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(RecallData("FIRST"), printer.RecallData());
  EXPECT_EQ(0, printer.RequestCount("state"));
  ASSERT_FALSE(printer.Documents().empty());
  EXPECT_EQ(L"Recall.prn|PORT:16000", printer.Documents().front().strName);

  const TJobRun end = RunNamed(L"Recall.prn", Settings(F_RECALL, 1) + RECALL_END);
  EXPECT_TRUE(end.outcome.bResult);
  EXPECT_EQ(RecallData("FIRST"), printer.RecallData());  // the end marker is never sent
}

// With recall data refused, the job fails after the first frame and the second is never sent.
TEST_F(DominoA, RefusedRecallDataFailTheJobAndTheRestIsDiscarded) {
  printer.RefuseRecallData(true);
  const TJobRun run = RunNamed(L"Recall.prn", Settings(F_RECALL, 1) + RecallData("FIRST") + RecallData("SECOND"));
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(RecallData("FIRST"), printer.RecallData());
  EXPECT_EQ(L"Error - Invalid recall data sent to the printer.", LastJobText(run.dwJobId));
}

// A heating state holds the job for all 30 empty offers with polls and no free-slot request. A
// fault state fails it with the fault text and stores nothing. State 2029 under the test mode
// setting lets the store through into slot 1.
TEST_F(DominoA, TheCodersStateHoldsOrFailsTheJob) {
  const std::string strJob = Settings(F_FREE_SLOT, 0) + StoreCommand("MSG");
  printer.SetState(2006);
  const TJobRun heating = RunNamed(L"Job.prn", strJob, 65536, 30);
  EXPECT_EQ(L"Waiting - Heating.", LastJobText(heating.dwJobId));
  EXPECT_EQ(0, printer.RequestCount("free slot"));
  EXPECT_GT(printer.RequestCount("state"), 1);

  printer.SetState(2019, 19);
  const TJobRun fault = RunNamed(L"Job.prn", strJob);
  EXPECT_FALSE(fault.outcome.bResult);
  EXPECT_EQ(L"Error - Printer Fault: Add ink cartridge.", LastJobText(fault.dwJobId));
  EXPECT_EQ(0, printer.RequestCount("add"));
  EXPECT_TRUE(printer.Messages(2).empty());

  printer.SetState(2029);
  const CTestModeSetting testMode;
  const TJobRun end = RunNamed(L"Job.prn", strJob);
  EXPECT_TRUE(end.outcome.bResult);
  EXPECT_EQ(1, printer.RequestCount("add"));
  EXPECT_EQ("MSG", printer.Messages(2).at(1).strData);
}

}  // namespace
