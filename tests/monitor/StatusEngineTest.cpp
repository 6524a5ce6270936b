// The polling engine with a family of the test's own: two queries A and B over a fake port whose
// clock is the test's.

#include "TPortHandlerClassMachine.h"

#include "TestHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The values 2 and 3 also index TTestScript::nRuns. Test_Init is built as a fake state.
// Test_NoSender has no sender, so CreateStateClassFromEnum throws for it.
enum ETest_CS : int { Test_Exit = -1, Test_Init = 0, Test_Error = 1, Test_A = 2, Test_B = 3, Test_NoSender = 4 };

// What each query does, set by the test.
struct TTestScript {
  // Every ParseResponse returns this value; for example, SENDER_STAY keeps the machine in its
  // current state.
  DWORD dwParseResult = SENDER_DONE;
  int nMaxRetries = 0;
  int nRetryTimeout = 0;
  // Both throw flags let tests check how the engine handles a sender that fails while queueing or
  // while parsing.
  bool bThrowInInit = false;
  bool bThrowInParse = false;
  bool bWithNoSender = false;
  // Indexed by ETest_CS and counted only by CTestSender::Init, so only the A and B slots ever
  // change.
  int nRuns[5] = {};
};

// Sender for A and B. Init writes a three-byte request and waits for a reply ended by a line feed.
// ParseResponse turns "warn\n" and "info\n" into status entries.
class CTestSender : public CCommandSenderBaseTemplate<TTestScript> {
public:
  explicit CTestSender(ETest_CS eState) : m_eState(eState) {}
  bool IsFramedResponse() override { return true; }
  // The retry settings come from the script only after Init has stored it; before that both are
  // zero.
  int GetMaxRetries() override { return m_pScript ? m_pScript->nMaxRetries : 0; }
  int GetRetryTimeout() override { return m_pScript ? m_pScript->nRetryTimeout : 0; }
  void Init(CPortCommunicator& communicator, TTestScript& script, DWORD) override {
    m_pScript = &script;
    // The throw comes before the run count and before any write, so a failing Init queues nothing
    // on the port.
    if (script.bThrowInInit) throw std::runtime_error("queue failed");
    ++script.nRuns[m_eState];
    const char* pszRequest = m_eState == Test_A ? "A?\n" : "B?\n";
    const BYTE abLf[] = {'\n'};
    communicator.Writer().Init(pszRequest, 3);
    // A single line feed is the only end marker, and there is no start marker, so the first line
    // read is the whole reply.
    communicator.Reader().SetResponseMarkers(abLf, 1, nullptr, 0, FRAME_TERMINATOR);
  }
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TTestScript& script) override {
    if (script.bThrowInParse) throw std::runtime_error("bad reply");
    // Adds one entry to the shared result, which ConvertResult later counts.
    if (strReply == "warn\n") context.m_pResult->AddStatusCode(PaperLow);
    if (strReply == "info\n") context.m_pResult->AddStatusWithType(Printing, STATUS_TYPE_INFO, L"");
    return script.dwParseResult;
  }

private:
  ETest_CS m_eState;
  TTestScript* m_pScript = nullptr;
};

class CTestMachine : public CStateMachine<ETest_CS, TTestScript> {
public:
  CTestMachine() : CStateMachine(Test_Init, Test_Exit, Test_Error) {}
  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override {
    return new CPortCommunicator(pSystem, hPort, pHandler);
  }
  void OnStateDone(TStatusRequest&, TStatusQueryContext&, ETest_CS, DWORD) override {}
  void ConvertResult(TStatusRequest&, TStatusQueryContext& context, ETest_CS) override {
    // The status code is the number of entries in the result. For example, one "warn\n" reply
    // gives 1.
    context.m_pStatus->nStatusCode = static_cast<LONG>(context.m_pResult->m_vecStatus.size());
  }
  TSender* CreateStateClassFromEnum(ETest_CS eState) override {
    if (eState == Test_Init) return new CStateFake<TTestScript>;
    if (eState == Test_A || eState == Test_B) return new CTestSender(eState);
    // Reached for Test_NoSender, to show that a failure to create a state escapes RunStep.
    throw std::logic_error("Unknown command");
  }
  // The chain is rebuilt for each query: A, then B or the senderless state, then exit.
  void FillCommandStates(TStatusRequest&, TStatusQueryContext&, CPortCommunicator&) override {
    m_vecChain.clear();
    AddState(Test_A);
    AddState(m_Data.bWithNoSender ? Test_NoSender : Test_B);
    AddState(Test_Exit);
  }
};

class TTestMachineHandler : public TPortHandlerClassMachine<CTestMachine> {
public:
  using TPortHandlerClassMachine::TPortHandlerClassMachine;
  // Returns the largest DWORD for every request. Packets are sent with no delay between them.
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  CTestMachine& Machine() { return m_Machine; }
  TTestScript& Script() { return m_Machine.m_Data; }
  ETest_CS State() const { return m_Machine.m_eCurrentState; }
  CPortCommunicator& Port() { return Communicator(); }
};

// A query's records, as the handler's status paths build them.
struct TQuery {
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 7;
  // The context holds the addresses of the members declared above. A copied TQuery would still
  // point into the original, so each test builds its own in place. dwCheckResult starts at 7 so a
  // test can see whether a step writes it.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
};

struct StatusEngine : ::testing::Test {
  TTestHandler<TTestMachineHandler> test{0};
  TTestMachineHandler& handler = *test.pHandler;
  CFakeSystem& system = *test.pSystem;
  // Queues one successful read that returns strReply.
  void Answer(const std::string& strReply) { system.m_dqReads.push_back({strReply}); }
};

// Each RunStep sends one request and uses one reply. After A the machine waits at B and answers
// STEP_CONTINUE. After B it passes exit, answers STEP_EXIT and is back at Init for the next query.
TEST_F(StatusEngine, AStepRunsOneQueryAndTheChainEndsBackAtInit) {
  TQuery query;
  CPortCommunicator& port = handler.Port();
  Answer("ok\n");
  EXPECT_EQ(STEP_CONTINUE, handler.Machine().RunStep(query.request, query.context, port));
  EXPECT_EQ(Test_B, handler.State());
  Answer("ok\n");
  EXPECT_EQ(STEP_EXIT, handler.Machine().RunStep(query.request, query.context, port));
  EXPECT_EQ(Test_Init, handler.State());
  EXPECT_EQ("A?\nB?\n", system.m_strWritten);
}

TEST_F(StatusEngine, StayingInAStateAsksAgain) {
  TQuery query;
  // SENDER_STAY keeps the machine in A, so the second step sends A's request again.
  handler.Script().dwParseResult = SENDER_STAY;
  Answer("ok\n");
  handler.Machine().RunStep(query.request, query.context, handler.Port());
  Answer("ok\n");
  handler.Machine().RunStep(query.request, query.context, handler.Port());
  EXPECT_EQ("A?\nA?\n", system.m_strWritten);
  EXPECT_EQ(Test_A, handler.State());
}

// Every read fails. Six retries allowed means A runs seven times before the step ends in
// STEP_ERROR and the result is marked not accessible. The limit of 20 passes stops the loop if the
// error never comes.
TEST_F(StatusEngine, AFailingReadIsRetriedWithinTheRetryTime) {
  TQuery query;
  handler.Script().nMaxRetries = 6;
  handler.Script().nRetryTimeout = 4000;
  DWORD dwAnswer = STEP_CONTINUE;
  for (int i = 0; i < 20 && dwAnswer == STEP_CONTINUE; ++i) {
    // One failed read is queued per pass, since each step uses one read.
    system.m_dqReads.push_back({"", ERROR_GEN_FAILURE});
    dwAnswer = handler.Machine().RunStep(query.request, query.context, handler.Port());
  }
  EXPECT_EQ(STEP_ERROR, dwAnswer);
  EXPECT_EQ(7, handler.Script().nRuns[Test_A]);  // the first run and six retries
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
}

// The first step finishes A. The second tries to create the senderless state, and the logic_error
// reaches the caller of RunStep.
TEST_F(StatusEngine, AStateWithoutASenderThrowsToTheCaller) {
  TQuery query;
  handler.Script().bWithNoSender = true;
  Answer("ok\n");
  handler.Machine().RunStep(query.request, query.context, handler.Port());
  EXPECT_THROW(handler.Machine().RunStep(query.request, query.context, handler.Port()), std::logic_error);
}

// The parser's exception becomes one SyntaxError entry carrying the exception's message, and the
// step ends in STEP_ERROR.
TEST_F(StatusEngine, AParserThatThrowsBecomesASyntaxError) {
  TQuery query;
  handler.Script().bThrowInParse = true;
  Answer("ok\n");
  EXPECT_EQ(STEP_ERROR, handler.Machine().RunStep(query.request, query.context, handler.Port()));
  ASSERT_EQ(1u, query.result.m_vecStatus.size());
  EXPECT_EQ(SyntaxError, query.result.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"bad reply", query.result.m_vecStatus[0].m_strHardwareDescription);
}

// No reply is queued, so reads time out. The full query stops after the first timeout, between
// 20000 and 21000 ms on the fake clock, and returns 1 with status code and first native code both
// -1.
TEST_F(StatusEngine, AFullQueryOfASilentPrinterEndsWithTheFirstTimeOut) {
  TQuery query;
  const DWORD dwStart = system.m_dwTick;
  EXPECT_EQ(1u, handler.GetStatusFromPrinter(query.request, query.context, 5));
  EXPECT_GE(system.m_dwTick - dwStart, 20000u);
  EXPECT_LT(system.m_dwTick - dwStart, 21000u);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  EXPECT_EQ(-1, query.status.nStatusCode);
  EXPECT_EQ(-1, query.status.anNativeCodes[0]);
}

TEST_F(StatusEngine, AFullQueryThatNeverEndsIsCutAtItsTimeLimit) {
  TQuery query;
  handler.Script().dwParseResult = SENDER_STAY;
  // The sleep hook refills the reply whenever the queue is empty. Combined with SENDER_STAY, the
  // query never ends on its own, so only the engine's time limit of just over 120000 ms stops it.
  system.m_onSleep = [&] {
    if (system.m_dqReads.empty()) Answer("ok\n");
  };
  const DWORD dwStart = system.m_dwTick;
  handler.GetStatusFromPrinter(query.request, query.context, 5);
  EXPECT_GT(system.m_dwTick - dwStart, 120000u);
  EXPECT_LT(system.m_dwTick - dwStart, 121000u);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
}

// Init throws, and the exception is caught inside the query. The result is not accessible with one
// NotAccessible entry, the machine is back at Init, and no write is left pending.
TEST_F(StatusEngine, AFailingQueryStaysInsideTheStatusQuery) {
  TQuery query;
  handler.Script().bThrowInInit = true;
  EXPECT_EQ(1u, handler.GetStatusFromPrinter(query.request, query.context, 5));
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  ASSERT_EQ(1u, query.result.m_vecStatus.size());
  EXPECT_EQ(NotAccessible, query.result.m_vecStatus[0].m_eID);
  EXPECT_EQ(Test_Init, handler.State());
  EXPECT_FALSE(handler.Port().Writer().IsPending());

  // Through the status query of the private protocol: the port and its locks come back.
  handler.Script().bThrowInInit = true;
  TPrinterStatus status{};
  status.cbSize = PRINTER_STATUS_SIZE;
  TStatusRequest request;
  request.m_bValid = 1;
  // The same failure through GetPrinterStatus returns 1 and a status code of -1. The handler is
  // left IDLE with no open documents.
  EXPECT_EQ(1u, handler.GetPrinterStatus(&status, 5, L"QVMGetStatus", request));
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(static_cast<DWORD>(IDLE), handler.GetState());
  EXPECT_EQ(0u, test.context.m_dwOpenDocuments);
  EXPECT_TRUE(TryEnterCriticalSection(&test.context.m_csContext));
  LeaveCriticalSection(&test.context.m_csContext);
}

// The first step, A answered "ok", leaves check result 0 and call result 1. B's reply in the
// second step decides the rest. Info or warning both give check result 1 with the activity still
// writing, while check type 6 sets the activity back to idle.
TEST_F(StatusEngine, JobTimeStepsDecideWhetherTheJobGoesOn) {
  struct {
    const char* pszCase;
    const char* pszReplyB;
    DWORD dwCheckType;
    DWORD dwActivity;     // after the second step
    DWORD dwCheckResult;  // after the second step
  } cases[] = {
      {"info only", "info\n", 3, ACTIVITY_WRITING, 1},
      {"a warning", "warn\n", 3, ACTIVITY_WRITING, 1},
      {"check type 6 clears the activity", "info\n", 6, ACTIVITY_IDLE, 1},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh handler, so the check type set for one case does not carry over to
    // the next.
    TTestHandler<TTestMachineHandler> fresh(0);
    fresh.pHandler->SetStatusCheckType(c.dwCheckType);
    TQuery query;
    DWORD dwActivity = ACTIVITY_WRITING;
    // The status word points to a local, so the test can read the activity that the steps write.
    query.context.m_pStatusWord = &dwActivity;
    fresh.pSystem->m_dqReads.push_back({"ok\n"});
    fresh.pHandler->RequestStatusFromPrinter(query.request, query.context);
    EXPECT_EQ(0u, query.dwCheckResult) << c.pszCase;
    EXPECT_EQ(1u, query.dwCallResult) << c.pszCase;
    fresh.pSystem->m_dqReads.push_back({c.pszReplyB});
    fresh.pHandler->RequestStatusFromPrinter(query.request, query.context);
    EXPECT_EQ(c.dwCheckResult, query.dwCheckResult) << c.pszCase;
    EXPECT_EQ(c.dwActivity, dwActivity) << c.pszCase;
  }
}

// No reply ever arrives. Each call is one read pass, and while the job goes on the call result
// stays 1. At the limit the activity becomes printer error, a NotAccessible entry is recorded and
// the machine returns to Init. The limit of 100 calls only stops a loop that never ends.
TEST_F(StatusEngine, AJobTimeStepWithoutAnAnswerStopsTheJob) {
  TQuery query;
  DWORD dwActivity = ACTIVITY_WRITING;
  query.context.m_pStatusWord = &dwActivity;
  DWORD dwCalls = 0;
  while (dwActivity != ACTIVITY_PRINTER_ERROR && dwCalls < 100) {
    handler.RequestStatusFromPrinter(query.request, query.context);
    ++dwCalls;
    if (dwActivity != ACTIVITY_PRINTER_ERROR) {
      EXPECT_EQ(1u, query.dwCallResult);
    }
  }
  EXPECT_EQ(40u, dwCalls);  // 20000 ms in read passes of 500 ms
  EXPECT_EQ(0u, query.dwCheckResult);
  EXPECT_EQ(-1, query.status.nStatusCode);
  ASSERT_FALSE(query.result.m_vecStatus.empty());
  EXPECT_EQ(NotAccessible, query.result.m_vecStatus.back().m_eID);
  EXPECT_EQ(Test_Init, handler.State());
}

// A job-time check stores what the printer answered; a step whose reply is still awaited learnt
// nothing and leaves that status as it was, never the "ready" of a step with no entries.
TEST_F(StatusEngine, AJobTimeStepAwaitingItsReplyLeavesTheStoredStatus) {
  DWORD dwResult = 0;
  Answer("warn\n");
  handler.UpdateAndPublishStatus(STATUS_MODE_SETTINGS_RECORD, &dwResult);
  ASSERT_EQ(Test_B, handler.State());
  ASSERT_EQ(1, handler.PrinterStatus().nStatusCode);  // the warning, as the test family counts it
  // No reply is queued this time, so the state stays at B with its request unanswered.
  handler.UpdateAndPublishStatus(STATUS_MODE_SETTINGS_RECORD, &dwResult);
  ASSERT_EQ(Test_B, handler.State());
  EXPECT_EQ(1, handler.PrinterStatus().nStatusCode);
}

// The end of a job drops the exchange a job-time step still awaits, and tells that its request
// went unanswered; a chain cut short after an answered step leaves nothing unanswered.
TEST_F(StatusEngine, AJobsEndTellsWhetherTheJobLeftARequestUnanswered) {
  DWORD dwResult = 0;
  Answer("warn\n");
  handler.UpdateAndPublishStatus(STATUS_MODE_SETTINGS_RECORD, &dwResult);
  ASSERT_EQ(Test_B, handler.State());
  // B has not been asked yet, so nothing is unanswered. The call returns false, sets the machine
  // back to Init and keeps the stored status.
  EXPECT_FALSE(handler.AbandonExchanges());
  EXPECT_EQ(Test_Init, handler.State());
  EXPECT_EQ(1, handler.PrinterStatus().nStatusCode);

  handler.UpdateAndPublishStatus(STATUS_MODE_SETTINGS_RECORD, &dwResult);  // A asked, no answer yet
  ASSERT_EQ(Test_A, handler.State());
  // A's request went out with no reply, so abandoning it returns true and drops the pending write.
  EXPECT_TRUE(handler.AbandonExchanges());
  EXPECT_EQ(Test_Init, handler.State());
  EXPECT_FALSE(handler.Port().Writer().IsPending());
}

}  // namespace
