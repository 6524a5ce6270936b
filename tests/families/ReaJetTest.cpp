// The REA JET family at unit level: REA-PI framing and message splitting, the reader's waits on a
// fake clock, the status table, the device status record, the job-stream commands and the chains.

#include "xml/reajet/CReaJetCommandSenders.h"
#include "xml/reajet/CReaJetPortReader.h"
#include "xml/reajet/CReaJetStreamStates.h"
#include "xml/reajet/ReaJetStatusTable.h"
#include "xml/reajet/ReaPiFraming.h"
#include "xml/reajet/TParseHandlerReaJetHook.h"
#include "xml/reajet/TReaJetPrinterHandlerClass.h"

#include "TestHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

const std::string ESC = "\x1b";

// Frames XML as the printer sends it: a Content-Length header with the byte count, a blank line,
// then the XML, so "abc" gives "Content-Length: 3\n\nabc".
std::string Message(const std::string& strXml) {
  return "Content-Length: " + std::to_string(strXml.size()) + "\n\n" + strXml;
}

// A REA-PI reply to strCommand with the given data and a Status of the given domain and code; 0/0
// is the success that the stream states look for.
std::string Reply(const std::string& strCommand, const std::string& strData, int nDomain, int nCode) {
  return "<REA-JET><REA-PI version=\"1.0\"><Command name=\"" + strCommand + "\" id=\"myid\"><Data>" + strData +
         "</Data></Command><Status><Domain>" + std::to_string(nDomain) + "</Domain><Code>" + std::to_string(nCode) +
         "</Code><Message>printer says</Message></Status></REA-PI></REA-JET>";
}

// A query context over its own result and block.
struct TContext {
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // The context points into this struct's own members, so a TContext must not be copied or moved
  // once built.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};

  // The IDs of the status entries the query added, in the order they were added.
  std::vector<EStatusID> Ids() const {
    std::vector<EStatusID> vecIds;
    for (const TStatusEntry& entry : result.m_vecStatus) vecIds.push_back(entry.m_eID);
    return vecIds;
  }
};

TEST(ReaJet, RequestsAreFramedForTheSocket) {
  EXPECT_EQ("<REA-JET><REA-PI version=\"1.0\"><Command name=\"GETSTATUS\" id=\"myid\"><Data/></Command></REA-PI>"
            "</REA-JET>",
            BuildReaPiCommand("GETSTATUS", "1.0"));
  // The fourth argument, true, puts the data on its own line, indented by four spaces.
  EXPECT_EQ("<REA-JET><REA-PI version=\"2\"><Command name=\"X\" id=\"myid\"><Data>\n    <Entry/>\n</Data></Command>"
            "</REA-PI></REA-JET>",
            BuildReaPiCommand("X", "<Entry/>", "2", true));
  EXPECT_EQ("Content-Length: 3\n\nabc", FrameContentLength("abc"));
  const std::string strEnvelope = FrameSocketMessage(std::string(300, 'x'));
  // The socket envelope begins with "##SOCKET##" and four more header bytes; 14 header bytes plus
  // 300 payload bytes give 314.
  EXPECT_EQ(std::string("##SOCKET##\x2C\x01\x00\x00", 14), strEnvelope.substr(0, 14));
  EXPECT_EQ(314u, strEnvelope.size());
}

TEST(ReaJet, ReceivedBytesSplitIntoMessages) {
  const std::string strEnvelope = "<REA-JET><x/></REA-JET>";
  struct {
    std::string strReceived;
    std::vector<int> vecKinds;
  } cases[] = {
      {"Content-Length: 12\n\n" + std::string(11, 'a'), {REAPI_INCOMPLETE}},
      {Message(strEnvelope) + Message(Reply("SUBSCRIBE", "", 0, 0)), {REAPI_MESSAGE, REAPI_SUBSCRIBE}},
      {Message("just text"), {REAPI_NO_ENVELOPE}},
      {"Content-Length: " + std::to_string(strEnvelope.size()) + "\n\n\n\n" + strEnvelope, {REAPI_MESSAGE}},
      {"Content-Length: 7", {REAPI_INCOMPLETE}},
      // A length beyond anything that arrived, or beyond 64 bits, is a message still coming.
      {"Content-Length: 18446744073709551616\n\n" + strEnvelope, {REAPI_INCOMPLETE}},
      {"Content-Length: 4294967319\n\n" + strEnvelope, {REAPI_INCOMPLETE}},
      {"noise", {}},
  };
  // A length longer than the bytes that came is incomplete, even when a whole envelope follows.
  // Text without a REA-JET envelope is REAPI_NO_ENVELOPE, and a SUBSCRIBE reply has its own kind.
  // Extra newlines before the envelope are accepted, and bytes without a header give no message at
  // all.
  for (const auto& c : cases) {
    const TReaPiMessageList list = SplitReaPiMessages(c.strReceived);
    std::vector<int> vecKinds;
    for (const TReaPiMessage& message : list.vecMessages) vecKinds.push_back(message.nKind);
    EXPECT_EQ(c.vecKinds, vecKinds) << c.strReceived;
  }
  // Messages keep their order, and FindCommandMessage gives -1 when no message replies to the
  // command named.
  const TReaPiMessageList two = SplitReaPiMessages(Message("<REA-JET>1</REA-JET>") + Message("<REA-JET>2</REA-JET>"));
  EXPECT_EQ("<REA-JET>2</REA-JET>", two.vecMessages.at(1).strText);
  EXPECT_EQ(-1, FindCommandMessage(two, "SETJOB"));
}

// A reader on a fake port, armed for one expected state, read through until complete.
struct TReaderRun {
  CFakeSystem system;
  CReaJetPortReader reader{&system, nullptr, nullptr};

  // The reads are queued before the reader starts. nTimeout bounds the whole read and is 400000
  // unless given.
  TReaderRun(int nExpected, std::vector<std::string> vecReads, int nTimeout = 400000) {
    for (std::string& strRead : vecReads) system.m_dqReads.push_back({strRead});
    // No response markers are set, so the expected state alone decides when the reply is complete.
    reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    reader.m_nExpectedState = nExpected;
    reader.m_nTimeout = nTimeout;
    // Read passes as the engine's steps make them, until the reply is complete.
    for (int nPass = 0; nPass < 3 && !reader.IsComplete(); ++nPass) reader.ReadFromPort();
  }
  std::string Frame() { return reader.GetResponseFrame(); }
};

TEST(ReaJet, EventsAreAwaitedOnlyBriefly) {
  const std::string strSubscribed = Message(Reply("SUBSCRIBE", "<EVENT>JOBSET</EVENT>", 0, 0));
  struct {
    int nExpected;
    uint64_t nWait;
  } cases[] = {{REAJET_EXPECT_JOBSET, 100}, {REAJET_EXPECT_JOBSTARTED, 1500}, {REAJET_EXPECT_JOBSTOPPED, 750},
               {REAJET_EXPECT_SETJOB, 300000}};
  // Each expected event has its own wait on the reader's clock: 100 for JOBSET, 1500 for
  // JOBSTARTED, 750 for JOBSTOPPED and 300000 for SETJOB. When that wait runs out without the
  // event, the read completes with no error.
  for (const auto& c : cases) {
    TReaderRun run(c.nExpected, {strSubscribed});
    EXPECT_TRUE(run.reader.IsComplete()) << c.nExpected;
    EXPECT_EQ(0u, run.reader.GetError());
    // Complete once the wait is over, with the messages that came.
    EXPECT_GT(run.reader.GetElapsed(), c.nWait);
    EXPECT_LT(run.reader.GetElapsed(), c.nWait + 50);
    EXPECT_EQ(strSubscribed, run.Frame());
  }
  // The awaited event completes the read at once.
  TReaderRun prompt(REAJET_EXPECT_JOBSTARTED, {strSubscribed + Message(Reply("JOBSTARTED", "", 0, 0))});
  EXPECT_TRUE(prompt.reader.IsComplete());
  EXPECT_LT(prompt.reader.GetElapsed(), 50u);
  // A message still coming holds the wait past its end, up to the overall time-out.
  TReaderRun partial(REAJET_EXPECT_JOBSET, {strSubscribed + "Content-Length: 500\n\n<REA"}, 20000);
  EXPECT_EQ(READ_ERROR_TIMEOUT, partial.reader.GetError());
}

TEST(ReaJet, TheEnvelopeTestTakesTheLastCompleteEnvelope) {
  // An envelope still open when reading stops gives a time-out, even though a complete one came
  // before it.
  TReaderRun open(REAJET_EXPECT_ENVELOPE_FIRST, {"<REA-JET>a</REA-JET><REA-JET>b"}, 1000);
  EXPECT_EQ(READ_ERROR_TIMEOUT, open.reader.GetError());
  // Bytes before, between and after envelopes are dropped, and of two complete envelopes the later
  // one becomes the frame.
  TReaderRun closed(2, {"junk<REA-JET>a</REA-JET><REA-JET>b</REA-JET>tail"});
  EXPECT_EQ(0u, closed.reader.GetError());
  EXPECT_EQ("<REA-JET>b</REA-JET>", closed.Frame());
}

TEST(ReaJet, StatusTableNumbersAndTexts) {
  std::set<std::pair<uint32_t, uint32_t>> setPairs;
  // Row i carries status ID 2115 + i, and no two rows share a domain and code pair.
  for (size_t i = 0; i < REAJET_STATUS_ROWS; ++i) {
    const TReaJetStatusRow& row = ReaJetStatusRowAt(i);
    EXPECT_EQ(static_cast<EStatusID>(2115 + i), row.eID);
    setPairs.insert({row.dwDomain, row.dwCode});
  }
  EXPECT_EQ(REAJET_STATUS_ROWS, setPairs.size());
  const struct {
    uint32_t dwDomain, dwCode;
    int32_t nNumber;
  } numbers[] = {{500, 10, 510}, {104, 110, 14110}, {300, 11, 3011}, {800, 201, 8201}, {99, 99, 99}, {5000, 10, -1}};
  // Rows are found by their domain and code pair, and each number is the row's own, as listed; the
  // 5000/10 row's number is -1.
  for (const auto& n : numbers) EXPECT_EQ(n.nNumber, FindReaJetStatusRow(n.dwDomain, n.dwCode)->nNumber);
  EXPECT_EQ(L"Printhead not ready", ReaJetStatusText(*FindReaJetStatusRow(102, 18)));
  // FormatTextWithCode appends "(Code: n)" with no space before it and reads the code as signed,
  // so 0xFFFFFFFF shows as -1.
  EXPECT_EQ(L"failed for unknown reason(Code: 2)", FormatTextWithCode(L"failed for unknown reason", 2));
  EXPECT_EQ(L"(Code: 0)", FormatTextWithCode(L"", 0));
  EXPECT_EQ(L"x(Code: -1)", FormatTextWithCode(L"x", static_cast<int32_t>(0xFFFFFFFF)));
}

TEST(ReaJet, RepliesStatusesBecomeEntries) {
  struct {
    int nDomain, nCode;
    bool bAdded;
    EStatusID eID;
    std::wstring strText;
    DWORD dwNative;
  } cases[] = {
      {0, 0, false, SyntaxError, L"", 0},  // success is nothing to report
      {102, 18, true, REAJET_PrintheadNotReady, L"Printhead not ready(Code: 1218)", 18},
      {5000, 10, true, REAJET_ConnectionToPrinterFailed, L"Connection to printer failed(Code: -1)", 10},
      {7, 0, false, SyntaxError, L"", 0},
      {7, 12, true, SyntaxError, L"printer says", 12},
  };
  // Success (0/0) and 7/0 add nothing. A pair with a row adds that row's ID, with the row's number
  // in the text; 102/18 gives code 1218. The unlisted pair 7/12 adds SyntaxError with the
  // printer's message. Every added entry is an error, and its native code is the reply's code.
  for (const auto& c : cases) {
    TContext context;
    TReaPiStatus status{c.nDomain, c.nCode, L"printer says"};
    EXPECT_EQ(c.bAdded, MapReaJetStatus(context.context, status)) << c.nDomain << "/" << c.nCode;
    ASSERT_EQ(c.bAdded ? 1u : 0u, context.result.m_vecStatus.size());
    if (!c.bAdded) continue;
    const TStatusEntry& entry = context.result.m_vecStatus[0];
    EXPECT_EQ(c.eID, entry.m_eID);
    EXPECT_EQ(STATUS_TYPE_ERROR, entry.m_eType);
    EXPECT_EQ(c.strText, entry.m_strHardwareDescription);
    EXPECT_EQ(c.dwNative, entry.m_nNativeCode);
  }
  // A reply without a status.
  CReaPiXmlDocument document;
  // An envelope without a Status element reads as code -2, which still adds an entry, "Status not
  // found", with native code -2.
  ASSERT_TRUE(document.Load("<REA-JET><REA-PI/></REA-JET>"));
  const TReaPiStatus missing = ReadReaPiStatus(document);
  EXPECT_EQ(-2, missing.nCode);
  TContext context;
  EXPECT_TRUE(MapReaJetStatus(context.context, missing));
  EXPECT_EQ(L"Status not found", context.result.m_vecStatus.at(0).m_strHardwareDescription);
  EXPECT_EQ(static_cast<DWORD>(-2), context.result.m_vecStatus.at(0).m_nNativeCode);
}

// A device status record for job "Line1" with the given domain, code, kind and message, all other
// bytes zero; pszMessage must fit m_szMessage.
TReaJetDeviceStatus Record(DWORD dwDomain, DWORD dwCode, DWORD dwKind, const char* pszMessage) {
  TReaJetDeviceStatus record{};
  record.m_dwDomain = dwDomain;
  record.m_dwCode = dwCode;
  record.m_dwKind = dwKind;
  strcpy(record.m_szJob, "Line1");
  strcpy(record.m_szMessage, pszMessage);
  return record;
}

TEST(ReaJet, JobTextsOfTheDeviceStatusRecord) {
  TTestHandler<TReaJetPrinterHandlerClass> test(83);
  const struct {
    TReaJetDeviceStatus record;
    std::wstring strText;
  } cases[] = {
      {Record(102, 18, 1, ""), L"Waiting for user: Printhead not ready (102/18)"},
      {Record(0, 2, 2, "Head jammed"), L"Error: Head jammed (0/2)"},
      {Record(900, 55, 2, ""), L"Error (900/55)"},
      {Record(300, 5, 3, ""), L"fatal error, device will restart (0/5)"},  // codes below 10 are domain 0's
      {Record(102, 18, 7, "Head"), L"ErrorHead (102/18)"},
      {Record(0xFFFFFFFF, 0xFFFFFFFF, 1, ""), L"Error (-1/-1)"},
  };
  // A known pair with an empty message takes the table's text, and kinds 1 and 2 add their
  // prefixes. With no message and no row, kind 2 and kind 1 alike give plain "Error". Kind 3 has
  // its own text, with the domain shown as 0 for a code below 10. Kind 7 gives "Error" run
  // together with the message. Domain and code print as signed numbers.
  for (const auto& c : cases) EXPECT_EQ(c.strText, test.pHandler->BuildJobStatusText(c.record));
  // Texts that fill their fields end there.
  TReaJetDeviceStatus full = Record(102, 18, 2, "");
  memset(full.m_szMessage, 'm', sizeof(full.m_szMessage));
  memset(full.m_szJob, 'j', sizeof(full.m_szJob));
  // A message filling its field is taken as all 260 bytes without a terminator, and Job() gives
  // the 32 bytes of its filled field.
  EXPECT_EQ(L"Error: " + std::wstring(260, L'm') + L" (102/18)", test.pHandler->BuildJobStatusText(full));
  EXPECT_EQ(32u, full.Job().size());
}

TEST(ReaJet, TheStatusMarkerReadsOneRecordOfAtMost312Bytes) {
  TTestHandler<TReaJetPrinterHandlerClass> test(83);
  // A short record: the rest stays zero.
  TReaJetDeviceStatus record = Record(102, 18, 2, "");
  // Only 20 bytes of the record arrive. The 600 bytes queued next must stay untouched, which shows
  // the marker makes a single read.
  test.pSystem->m_dqReads.push_back({std::string(reinterpret_cast<const char*>(&record), 20)});
  test.pSystem->m_dqReads.push_back({std::string(600, 'z')});
  DWORD dwResult = 1, dwHandled = 0;
  // A kind-2 record is handled, and the call and its result are both 1, so the job goes on with
  // the kind as its status code.
  EXPECT_EQ(1u, test.pHandler->OnCallFunction(REAJET_FUNCTION_STATUS_RECORD, 0, 4, &dwResult, &dwHandled));
  EXPECT_EQ(1u, dwHandled);
  EXPECT_EQ(1u, dwResult);
  EXPECT_EQ(2, test.pHandler->PrinterStatus().nStatusCode);
  ASSERT_EQ(1u, test.pSystem->m_dqReads.size());
  EXPECT_EQ(600u, test.pSystem->m_dqReads.front().strBytes.size());  // one read, nothing more taken

  test.pSystem->m_dqReads.clear();
  // A kind-1 record makes the call return 0 with result 0, and writes ##Retry## to the port.
  record = Record(102, 18, 1, "");
  test.pSystem->m_dqReads.push_back({std::string(reinterpret_cast<const char*>(&record), sizeof(record))});
  EXPECT_EQ(0u, test.pHandler->OnCallFunction(REAJET_FUNCTION_STATUS_RECORD, 0, 4, &dwResult, &dwHandled));
  EXPECT_EQ(0u, dwResult);
  EXPECT_EQ("##Retry##", test.pSystem->m_strWritten);

  // Function 1015 with these arguments throws.
  EXPECT_ANY_THROW(test.pHandler->OnCallFunction(1015, 0, 9, &dwResult, &dwHandled));
  EXPECT_EQ(1u, test.pHandler->OnCallFunction(2, 1, 9, &dwResult, &dwHandled));
  EXPECT_EQ(0u, dwHandled);  // the driver's records are the core's
}

TEST(ReaJet, ASocketCommandGoesOnStepByStepUntilItsChainEnds) {
  TTestHandler<TReaJetPrinterHandlerClass> test(83);
  CFakeSystem& system = *test.pSystem;
  // Four reads answer the chain in turn: the greeting, the welcome offering version 1.0, the
  // version selection, and the command's reply.
  system.m_dqReads.push_back({"\x02REA-PI\x03"});
  system.m_dqReads.push_back({Message("<REA-JET><REA-PI><Welcome><Version>1.0</Version></Welcome></REA-PI></REA-JET>")});
  system.m_dqReads.push_back(
      {Message("<REA-JET><REA-PI><VersionSelection><Version>1.0</Version></VersionSelection></REA-PI></REA-JET>")});
  system.m_dqReads.push_back({Message(Reply("SETLABELOBJECT", "", 0, 0))});
  DWORD dwResult = 1, dwHandled = 0;
  // Greeting, welcome, version: each call one state, the command offered again after each.
  for (int nStep = 0; nStep < 3; ++nStep) {
    EXPECT_EQ(1u, test.pHandler->OnCallFunction(1013, 0, 9, &dwResult, &dwHandled)) << nStep;
    EXPECT_EQ(0u, dwResult) << nStep;
  }
  // The fourth call sends the command and reads its reply, which ends the chain with result 1.
  EXPECT_EQ(1u, test.pHandler->OnCallFunction(1013, 0, 9, &dwResult, &dwHandled));
  EXPECT_EQ(1u, dwResult);
  EXPECT_TRUE(system.m_dqReads.empty());
  // The command was written with an empty name and no data.
  EXPECT_NE(std::string::npos, system.m_strWritten.find("<Command name=\"\" id=\"myid\"><Data/>"));
  // A printer that does not answer the next command fails it.
  system.m_dqReads.clear();
  // The call returns 0 while the result stays 1.
  EXPECT_EQ(0u, test.pHandler->OnCallFunction(1013, 0, 9, &dwResult, &dwHandled));
  EXPECT_EQ(1u, dwResult);
}

TEST(ReaJet, GetStatusTakesOnlyAWholeRecord) {
  // One byte short of or over the 312-byte record is a wrong status, with native code 99, and the
  // parse returns 0.
  for (size_t nSize : {311, 313}) {
    TContext context;
    TReaJetStatusResult data;
    EXPECT_EQ(0u, CReaJetCommandSenderStatus().ParseResponse(std::string(nSize, 'x'), context.context, data));
    ASSERT_EQ(1u, context.result.m_vecStatus.size());
    EXPECT_EQ(L"Wrong status returned", context.result.m_vecStatus[0].m_strHardwareDescription);
    EXPECT_EQ(99u, context.result.m_vecStatus[0].m_nNativeCode);
  }
  TContext context;
  TReaJetStatusResult data;
  const TReaJetDeviceStatus record = Record(102, 18, 2, "");
  // A whole record returns its kind, 2, reports its job as CurrentJob and maps 102/18 to that
  // pair's row.
  EXPECT_EQ(2u, CReaJetCommandSenderStatus().ParseResponse(std::string(reinterpret_cast<const char*>(&record), 312),
                                                           context.context, data));
  EXPECT_EQ(L"Line1", context.result.GetValue(CurrentJob).m_value.ToString());
  EXPECT_EQ(std::vector<EStatusID>{REAJET_PrintheadNotReady}, context.Ids());
}

TEST(ReaJet, CommandLengthsInTheJobStream) {
  TParseHandlerReaJetHook hook;
  hook.RegisterCommands();
  // The marker is these six bytes followed by ten more, 16 in all, which is the length a complete
  // marker gives.
  const std::string strMarker = std::string("\x1b##\x05\x0a\x00", 6) + std::string(10, 'p');
  const struct {
    DWORD dwId;
    std::string strData;
    bool bKnown;
    DWORD dwLength;
  } cases[] = {
      {904, "Socket(" + ESC + ",GETSTATUS)ab", false, 0},
      {904, "Socket(" + ESC + ",GETSTATUS)ab" + ESC + "tail", true, 22},
      {4, strMarker, true, 16},
      {4, strMarker.substr(0, 5), false, 0},
      {5, "\x1b##0rest", true, 4},
      {908, "FileLen(12)data without end", true, 12},
      {908, "FileLen(3)ab)x", false, 0},
      {908, "FileLen(3)ab)xyz", true, 3},
      {908, "FileLen()x", true, 8},   // no length: the pattern alone
      {908, "FileLen(0)x", true, 8},
      {908, "FileLen(12", false, 0},  // the number may go on
      {908, "FileLen(99999999999999999999)x", true, 0xFFFFFFFF},
      {908, "FileLen(99999999999999999999)x)", false, 0},
      {909, "FileDelete(x.job)more", true, 17},
      {909, "FileDelete(x.job", false, 0},
      {907, "FileHook(" + ESC + "name" + ESC + "rest", true, 15},
  };
  // The Socket command counts only once its closing ESC is there: 7 + 1 + 11 + 2 + 1 = 22 bytes.
  // FileLen gives its number as the length, or 8, the length of "FileLen(", when the number is
  // empty or zero. A number past 32 bits saturates at 0xFFFFFFFF, and an unclosed number stays
  // unknown. FileDelete(x.job) is 11 + 5 + 1 = 17 bytes and FileHook up to its second ESC is 15.
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    const auto* pData = reinterpret_cast<const BYTE*>(c.strData.data());
    EXPECT_EQ(c.bKnown, hook.GetCommandLength(pData, static_cast<DWORD>(c.strData.size()), c.dwId, dwLength))
        << c.strData;
    if (c.bKnown) {
      EXPECT_EQ(c.dwLength, dwLength) << c.strData;
    }
  }
  // CommandText still gives the Socket command with its closing ESC, although later cases matched
  // other commands.
  EXPECT_EQ("Socket(" + ESC + ",GETSTATUS)ab" + ESC, hook.CommandText());
  const THookCommand* pMarker = hook.GetCommand(4);
  // The marker command carries flags 5 and calls the status record function. Command 902 calls
  // function 1009 and has a 27-byte pattern.
  EXPECT_EQ(5u, pMarker->m_nFlags);
  EXPECT_EQ(REAJET_FUNCTION_STATUS_RECORD, pMarker->m_nFunction);
  EXPECT_EQ(1009u, hook.GetCommand(902)->m_nFunction);
  EXPECT_EQ(27u, hook.GetCommand(902)->m_nPatternLength);
}

// The chain's states in order, from the state that Init leads to.
std::vector<int> ChainStates(const CReaJetMachine& machine) {
  std::vector<int> vecStates;
  // Only SENDER_DONE transitions count, and those to REAJET_Error are skipped, so each chain reads
  // as its successful path in entry order.
  for (const auto& entry : machine.m_vecChain)
    for (const auto& [dwResult, eNext] : entry.vecNext)
      if (dwResult == SENDER_DONE && eNext != REAJET_Error) vecStates.push_back(eNext);
  return vecStates;
}

TEST(ReaJet, ChainsOfPollsAndJobCommands) {
  CReaJetMachine machine;
  TContext context;
  CFakeSystem system;
  CPortCommunicator communicator(&system, nullptr, nullptr);
  TStatusRequest request;
  request.m_dwBiDirType = 83;
  // Type 83 polls with the handshake's three steps, then device info and production data.
  machine.FillCommandStates(request, context.context, communicator);
  const std::vector<int> vecPoll = {REAJET_APIRead_Status, REAJET_APIInit_Status, REAJET_APIVersion_Status,
                                    REAJET_DeviceInfo, REAJET_ProductionData, REAJET_Exit};
  EXPECT_EQ(vecPoll, ChainStates(machine));
  request.m_dwBiDirType = 82;
  machine.FillCommandStates(request, context.context, communicator);
  // Type 82 adds cartridge data as the sixth state.
  EXPECT_EQ(REAJET_CartridgeData, ChainStates(machine).at(5));
  // A quick request asks for the status alone.
  request.m_bQuick = 1;
  machine.FillCommandStates(request, context.context, communicator);
  EXPECT_EQ((std::vector<int>{REAJET_Status, REAJET_Exit}), ChainStates(machine));

  // A job command replaces the poll: the handshake followed by IsJobSet.
  machine.m_Data.m_dwJobCommand = REAJET_JOB_SELECTJOB;
  machine.FillCommandStates(request, context.context, communicator);
  EXPECT_EQ((std::vector<int>{REAJET_APIRead, REAJET_APIInit, REAJET_APIVersion, REAJET_IsJobSet}),
            ChainStates(machine));
  EXPECT_EQ(13u, machine.m_vecChain.size());  // the nine entries of SELECTJOB behind the handshake
  // Filling again while a chain is under way keeps it as it stands, so one removed entry stays
  // removed.
  machine.m_vecChain.pop_back();
  machine.FillCommandStates(request, context.context, communicator);
  EXPECT_EQ(12u, machine.m_vecChain.size());  // kept between the steps of the command
  // After ClearJob(0), a new SELECTJOB starts directly at IsJobSet.
  machine.m_Data.ClearJob(0);
  machine.m_Data.m_dwJobCommand = REAJET_JOB_SELECTJOB;
  machine.FillCommandStates(request, context.context, communicator);
  EXPECT_EQ(REAJET_IsJobSet, machine.m_vecChain.at(0).vecNext.at(0).second);  // no handshake
  machine.m_Data.ClearJob(0);
  // SETLABELOBJECT is a single XML request followed by Exit.
  machine.m_Data.m_dwJobCommand = REAJET_JOB_SETLABELOBJECT;
  machine.FillCommandStates(request, context.context, communicator);
  EXPECT_EQ((std::vector<int>{REAJET_SocketReaJetXml, REAJET_Exit}), ChainStates(machine));

  // A state number without a name is shown as "Unknown: " with the number.
  EXPECT_EQ("Unknown: 23", ReaJetStateName(23));
  EXPECT_EQ("IsNewJobStarted", ReaJetStateName(20));
  // Exit has no state class, and asking for one throws.
  EXPECT_ANY_THROW(delete machine.CreateStateClassFromEnum(REAJET_Exit));
}

TEST(ReaJet, RowNumbersGoToTheStatusWordAndTheBlock) {
  CReaJetMachine machine;
  TStatusRequest request;
  // An error entry's row number becomes the status word, the block's status code and its first
  // native code, and the operation state becomes offline: 3 for REAJET_UnknownError, 2 for
  // REAJET_FailedForUnknownReason.
  for (const auto& [eID, nNumber] : {std::pair{REAJET_UnknownError, 3}, {REAJET_FailedForUnknownReason, 2}}) {
    TContext context;
    context.result.AddStatusEntry(eID, STATUS_TYPE_ERROR, L"", 0);
    machine.ConvertResult(request, context.context, REAJET_Exit);
    EXPECT_EQ(static_cast<DWORD>(nNumber), context.dwStatusWord);
    EXPECT_EQ(nNumber, context.status.nStatusCode);
    EXPECT_EQ(nNumber, context.status.anNativeCodes[0]);
    EXPECT_EQ(OPERATION_OFFLINE, context.result.m_eOperationState);
  }
}

TEST(ReaJet, StreamStateReplies) {
  TReaJetStatusResult data;
  // The version selection must repeat this welcome version to succeed.
  data.m_strWelcomeVersion = L"2.0";
  struct {
    std::string strReply;
    bool bStreamMode;
    DWORD dwResult;
  } setJob[] = {
      {Message(Reply("SETJOB", "", 0, 0)), false, REAJET_FOUND},
      {Message(Reply("SETJOB", "", 102, 14)), false, SENDER_FAILED},
      {Message(Reply("SETJOB", "", 102, 14)), true, REAJET_FOUND},
      {Message(Reply("JOBSET", "", 0, 0)), false, REAJET_NOT_FOUND},
      {"Content-Length: 90\n\n<REA", false, SENDER_FAILED},
      {"", false, SENDER_FAILED},
  };
  // A successful SETJOB reply is found, and an error fails it unless in stream mode. A reply to
  // another command is not found, while an incomplete or empty reply fails.
  for (const auto& c : setJob) {
    TContext context;
    CReaJetStreamSetJob state;
    state.m_bStreamMode = c.bStreamMode;
    EXPECT_EQ(c.dwResult, state.ParseResponse(c.strReply, context.context, data)) << c.strReply;
  }
  TContext context;
  CReaJetStreamSubscribeJobSet jobSet;
  // The JOBSET event stores its job id, 4, yet returns REAJET_NOT_FOUND. Without a Job element it
  // fails and adds "Missing Job ID".
  EXPECT_EQ(REAJET_NOT_FOUND,
            jobSet.ParseResponse(Message(Reply("JOBSET", "<Job>4</Job><Filename></Filename>", 0, 0)), context.context, data));
  EXPECT_EQ(4u, data.m_dwJobId);
  EXPECT_EQ(SENDER_FAILED, jobSet.ParseResponse(Message(Reply("JOBSET", "<Filename>a</Filename>", 0, 0)),
                                                context.context, data));
  EXPECT_EQ(L"Missing Job ID", context.result.m_vecStatus.back().m_strHardwareDescription);

  CReaJetStreamAPIInit init;
  // The welcome's last version, 2.0, becomes the API version.
  EXPECT_EQ(SENDER_DONE, init.ParseResponse("<REA-JET><REA-PI><Welcome><Version>1.0</Version><Version>2.0</Version>"
                                            "</Welcome></REA-PI></REA-JET>",
                                            context.context, data));
  EXPECT_EQ("2.0", data.m_strApiVersion);
  CReaJetStreamAPIVersion version;
  const std::string strSelected = "<REA-JET><REA-PI><VersionSelection><Version>1.0</Version></VersionSelection>"
                                  "</REA-PI></REA-JET>";
  // A selection of 1.0 against a welcome version of 2.0 fails, and matching it succeeds.
  EXPECT_EQ(SENDER_FAILED, version.ParseResponse(strSelected, context.context, data));
  data.m_strWelcomeVersion = L"1.0";
  EXPECT_EQ(SENDER_DONE, version.ParseResponse(strSelected, context.context, data));
  CReaJetStreamAPIRead read;
  // The greeting must read exactly \x02REA-PI\x03, so a shorter name fails.
  EXPECT_EQ(SENDER_FAILED, read.ParseResponse("\x02REA-P\x03", context.context, data));
  EXPECT_EQ(SENDER_DONE, read.ParseResponse("\x02REA-PI\x03", context.context, data));
}

TEST(ReaJet, JobCommandDataBuildTheRequests) {
  CFakeSystem system;
  CReaJetMachine machine;
  std::unique_ptr<CPortCommunicator> pCommunicator(machine.CreatePortCommunicator(&system, nullptr, nullptr));
  TReaJetStatusResult data;
  data.m_strApiVersion = "1.0";
  data.m_dwJobId = 4;
  const std::string strSelect = "Socket(" + ESC + ",SELECTJOB)Line1" + ESC;
  CReaJetStreamSetJob setJob;
  // SetJob builds a SETJOB naming job 4, with the socket command's payload plus ".job" as the file
  // name. The request is wrapped in the socket envelope, which starts what is written.
  setJob.Send(*pCommunicator, data, &strSelect);
  EXPECT_EQ(COMM_COMPLETE, pCommunicator->Send(nullptr));
  EXPECT_NE(std::string::npos, system.m_strWritten.find("<Data><Job id = \"4\" /><Filename>Line1.job</Filename></Data>"));
  EXPECT_EQ(0u, system.m_strWritten.find("##SOCKET##"));
}

}  // namespace
