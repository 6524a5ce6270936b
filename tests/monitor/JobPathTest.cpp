// The job path of a handler over a fake seam, where the waits are long and the clock is the test's.

#include "TVornPrinterHandlerClass.h"

#include "DriverDevmode.h"
#include "DriverRecords.h"
#include "Exception.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

DOC_INFO_1W g_DocInfo{const_cast<LPWSTR>(L"Labels"), nullptr, const_cast<LPWSTR>(L"RAW")};
LPBYTE DocInfo() { return reinterpret_cast<LPBYTE>(&g_DocInfo); }
LPWSTR Printer() { return const_cast<LPWSTR>(L"Label Printer"); }

size_t CountSleeps(const CFakeSystem& system, DWORD dwMilliseconds) {
  return std::count(system.m_vecSleeps.begin(), system.m_vecSleeps.end(), dwMilliseconds);
}

// A status query in progress is waited for to its end, however long it asks its printer, and the
// job is not refused for it: no query begins while the start is in progress, and the query ends
// within its read limits.
TEST(JobStart, WaitsForARunningStatusQueryToItsEndWithoutARefusal) {
  TTestHandler<> test(0);
  test.context.m_dwPortState = GETSTATUS;
  test.pSystem->m_onSleep = [&] {
    if (test.pSystem->m_vecSleeps.size() == 3000) test.context.m_dwPortState = IDLE;  // 30 s
  };
  EXPECT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(3000u, CountSleeps(*test.pSystem, 10));
  EXPECT_EQ(static_cast<DWORD>(INDOC), test.context.m_dwPortState);
  EXPECT_EQ(1u, test.context.m_dwOpenDocuments);
  EXPECT_FALSE(test.pHandler->IsFailedJobTimerRunning(7));

  // A query that hands the port on to a transfer: only the transfer's time counts, about a second.
  TTestHandler<> handedOn(0);
  handedOn.context.m_dwPortState = GETSTATUS;
  handedOn.pSystem->m_onSleep = [&] {
    if (handedOn.pSystem->m_vecSleeps.size() == 500) handedOn.context.m_dwPortState = PASSTHROUGH;
  };
  EXPECT_FALSE(handedOn.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(170u, GetLastError());
  EXPECT_EQ(499u + 102u, CountSleeps(*handedOn.pSystem, 10));
}

const wchar_t* const FAILED_JOBS_AFTER_5_S =
    L"<PrinterData><PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler>"
    L"<PI_FailedJobTimeout>5</PI_FailedJobTimeout></PrinterData>";

// A transfer, a closing document or a document of the status application that is being opened or
// open holds the port: the start waits about a second, holding none of the handler's locks, and is
// refused. The holder is the monitor's own caller, which gives the port back in time: the refusal
// is no failure of the job, so no failed-job timer runs, and the application starts nothing new
// until the spooler's next offer.
TEST(JobStart, WaitsAboutASecondForTheMonitorsOwnCallersWithoutFailingTheJob) {
  for (DWORD dwHolder : {DWORD(PASSTHROUGH), DWORD(ENDDOC), DWORD(OPENDOC), DWORD(INDOC)}) {
    TTestHandler<> busy(0);
    busy.pSystem->SetDriverText(L"Info", FAILED_JOBS_AFTER_5_S);
    busy.context.m_dwPortState = dwHolder;
    EXPECT_FALSE(busy.pHandler->StartDocument(Printer(), 7, 1, DocInfo())) << dwHolder;
    EXPECT_EQ(170u, GetLastError()) << dwHolder;
    EXPECT_EQ(102u, CountSleeps(*busy.pSystem, 10)) << dwHolder;
    EXPECT_EQ(0, busy.pSystem->m_nStartDocCalls) << dwHolder;
    EXPECT_EQ(dwHolder, busy.context.m_dwPortState) << dwHolder;
    EXPECT_FALSE(busy.pHandler->IsFailedJobTimerRunning(7)) << dwHolder;

    // The job's turn counts from the refusal's return; it keeps the application's document out, not
    // a status query.
    busy.context.m_dwPortState = IDLE;
    EXPECT_EQ(0u, busy.pHandler->OpenDoc(L"QVMOpenDoc")) << "the job's turn";
    TTestHandler<> otherPort(0);
    EXPECT_EQ(1u, otherPort.pHandler->OpenDoc(L"QVMOpenDoc")) << "another port is not the job's";
    EXPECT_EQ(1u, otherPort.pHandler->CloseDoc());
    TPrinterStatus status{};
    TStatusRequest request;
    EXPECT_EQ(0u, busy.pHandler->GetPrinterStatus(&status, 5, L"QVMGetStatus", request))
        << "a query is no port held during the turn";
    busy.pSystem->m_dwTick += CPortShared::JOB_TURN_MS - 1;
    EXPECT_EQ(0u, busy.pHandler->OpenDoc(L"QVMOpenDoc")) << "the job's turn";
    busy.pSystem->m_dwTick += 1;
    EXPECT_EQ(1u, busy.pHandler->OpenDoc(L"QVMOpenDoc")) << "a job no longer offered";
    EXPECT_EQ(1u, busy.pHandler->CloseDoc());
  }
  // Another job opening the port is the refusal that fails the job.
  TTestHandler<> opening(0);
  opening.pSystem->SetDriverText(L"Info", FAILED_JOBS_AFTER_5_S);
  opening.context.m_dwPortState = INITDOC;
  EXPECT_FALSE(opening.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(0u, CountSleeps(*opening.pSystem, 10));
  EXPECT_TRUE(opening.pHandler->IsFailedJobTimerRunning(7));
}

// A start refused for the status application's hold reads none of the job's settings: the
// application's call in progress goes on with the handler as it found it. Once the job holds the
// port, they are read.
TEST(JobStart, ARefusedStartChangesNothingTheApplicationsCallUses) {
  TTestHandler<> test(0);
  test.pSystem->SetDriverDword(L"StatusRequestMode", 1);
  test.pSystem->SetDriverDword(L"StatusDelayMode", 4);
  test.pHandler->SetStatusCheckType(1);
  test.context.m_dwPortState = PASSTHROUGH;
  EXPECT_FALSE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(1u, test.pHandler->GetStatusCheckType());
  test.context.m_dwPortState = IDLE;
  EXPECT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(4u, test.pHandler->GetStatusCheckType());
}

// Another handler's job holds the port: the start is refused after about a second, and the port is
// not the refused job's turn (the application may use it when the other job has ended).
TEST(JobStart, ARefusalForAnotherJobsDocumentGivesNoTurn) {
  TTestHandler<> test(0);
  TVornPrinterHandlerClass other(&test.context.m_dwPortState, new CFakeSystem, &test.context);
  other.OpenPort(L"USB001", L"Other Printer", &test.context.m_PortMonitor, 0, nullptr, &test.context.m_csContext,
                 nullptr);
  ASSERT_TRUE(other.StartDocument(const_cast<LPWSTR>(L"Other Printer"), 3, 1, DocInfo()));
  EXPECT_FALSE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(170u, GetLastError());
  EXPECT_EQ(102u, CountSleeps(*test.pSystem, 10));
  other.EndDocument();
  EXPECT_EQ(1u, test.pHandler->OpenDoc(L"QVMOpenDoc"));
  EXPECT_EQ(1u, test.pHandler->CloseDoc());
}

class TThrowingHandler : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;
  bool bThrow = true;
  DWORD OnStartDocument() override {
    if (bThrow) ThrowException("the family failed", "JobPathTest", __LINE__, "OnStartDocument");
    return 1;
  }
};

// A start that fails with an exception after it took the port gives the port back: the next job
// starts.
TEST(JobStart, AStartThatThrowsGivesThePortBack) {
  TTestHandler<TThrowingHandler> test(0);
  EXPECT_ANY_THROW(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(static_cast<DWORD>(IDLE), test.context.m_dwPortState);
  test.pHandler->bThrow = false;
  EXPECT_TRUE(test.pHandler->StartDocument(Printer(), 8, 1, DocInfo()));
}

// The status application's document holds the port between two of its calls: the start ends it at
// once and takes the port over. The application's calls in the ended document then answer as on a
// port without a document of its own, and never touch the job.
TEST(JobStart, EndsTheApplicationsDocumentBetweenItsCallsAndTakesThePortOver) {
  TTestHandler<> test(0);
  ASSERT_EQ(1u, test.pHandler->OpenDoc(L"QVMOpenDoc"));
  ASSERT_EQ(static_cast<DWORD>(INDOC), test.context.m_dwPortState);
  EXPECT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(0u, CountSleeps(*test.pSystem, 10));
  EXPECT_EQ(2, test.pSystem->m_nStartDocCalls);
  EXPECT_EQ(1u, test.context.m_dwOpenDocuments) << "the document was ended, the job's is open";
  EXPECT_EQ(1, test.pSystem->m_nOpenPrinters) << "the document's printer was closed";
  EXPECT_EQ(static_cast<DWORD>(INDOC), test.context.m_dwPortState);

  BYTE abOutput[8];
  DWORD cbReturned = 0;
  EXPECT_EQ(0u, test.pHandler->PassThrough(L"X", abOutput, sizeof(abOutput), &cbReturned, 0, 0, 0));
  EXPECT_EQ(170u, GetLastError());
  EXPECT_EQ(1u, test.pHandler->ReadData(abOutput, sizeof(abOutput), &cbReturned));
  EXPECT_EQ(0u, cbReturned);
  EXPECT_EQ(1u, test.pHandler->CloseDoc());
  EXPECT_EQ(1u, test.context.m_dwOpenDocuments);
  EXPECT_EQ("", test.pSystem->m_strWritten);

  test.pHandler->EndDocument();
  EXPECT_EQ(static_cast<DWORD>(IDLE), test.context.m_dwPortState);
  EXPECT_EQ(0u, test.context.m_dwOpenDocuments);
}

class TRetryingHandler : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;
  DWORD UseStartDocPortRetry() override { return 1; }
};

TEST(JobStart, RetriesABusyLowerPortEachSecondForSeventySeconds) {
  TTestHandler<TRetryingHandler> stuck(0);
  stuck.pSystem->m_dwStartDocError = ERROR_BUSY;
  EXPECT_FALSE(stuck.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(70, stuck.pSystem->m_nStartDocCalls);
  EXPECT_EQ(70u, CountSleeps(*stuck.pSystem, 1000));
  EXPECT_EQ(static_cast<DWORD>(IDLE), stuck.context.m_dwPortState);

  TTestHandler<TRetryingHandler> connecting(0);
  connecting.pSystem->m_dwStartDocError = ERROR_BUSY;
  connecting.pSystem->m_onSleep = [&] {
    if (connecting.pSystem->m_vecSleeps.size() == 3) connecting.pSystem->m_dwStartDocError = 0;
  };
  EXPECT_TRUE(connecting.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(4, connecting.pSystem->m_nStartDocCalls);
  EXPECT_EQ(1u, connecting.context.m_dwOpenDocuments);
}

TEST(JobEnd, AFailedJobWaitsForItsTimeOutAndIsDeleted) {
  TTestHandler<> test(0);
  test.pSystem->SetDriverText(L"Info", FAILED_JOBS_AFTER_5_S);
  ASSERT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  test.pHandler->StartFailedJobTimer(7);
  test.pHandler->EndDocument();
  EXPECT_EQ(11u, CountSleeps(*test.pSystem, 500));
  EXPECT_EQ(std::vector<DWORD>{JOB_CONTROL_DELETE}, test.pSystem->m_vecJobCommands);
  EXPECT_EQ(0, test.pSystem->m_nOpenPrinters);
}

// A printer that never reports a good status: every end-of-job round holds the job.
class TNeverReadyHandler : public TOpenDatePrinterHandlerClass {
public:
  using TOpenDatePrinterHandlerClass::TOpenDatePrinterHandlerClass;
  DWORD RequestStatus(TPrinterStatus*, DWORD, DWORD*, BYTE nMode, DWORD* pdwResult) override {
    if (nMode == 4) ++m_nEndRounds;
    *pdwResult = 0;
    return 1;
  }
  int m_nEndRounds = 0;
};

// A job whose end waits for a good status (check type 5), with its data sent.
void StartHeldJob(TTestHandler<TNeverReadyHandler>& test) {
  ASSERT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  test.pHandler->SetStatusCheckType(5);
  char szData[] = "label";
  DWORD cbTaken = 0;
  test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(szData), 5, &cbTaken);
}

TEST(JobEnd, ANeverReadyPrinterHoldsTheJobWithPausesUntilFailedJobHandlingGivesUp) {
  TTestHandler<TNeverReadyHandler> test(58);
  test.pSystem->SetDriverText(L"Info", FAILED_JOBS_AFTER_5_S);
  StartHeldJob(test);
  const DWORD dwStart = test.pSystem->m_dwTick;
  test.pHandler->EndDocument();
  // A round at most every 50 ms over the 5 s: no busy loop, and the hold ends with the time-out.
  EXPECT_GE(test.pSystem->m_dwTick - dwStart, 5000u);
  EXPECT_LE(test.pSystem->m_dwTick - dwStart, 5100u);
  EXPECT_LE(test.pHandler->m_nEndRounds, 102);
  EXPECT_GE(test.pHandler->m_nEndRounds, 90);
  EXPECT_EQ(std::vector<DWORD>{JOB_CONTROL_DELETE}, test.pSystem->m_vecJobCommands);
}

TEST(JobEnd, TheHoldEndsWhenTheJobIsDeletedOrRestartedInTheSpooler) {
  for (DWORD dwStatus : {DWORD(JOB_STATUS_DELETING), DWORD(JOB_STATUS_RESTART)}) {
    TTestHandler<TNeverReadyHandler> test(58);
    StartHeldJob(test);
    test.pSystem->m_onSleep = [&] {
      if (test.pHandler->m_nEndRounds == 20) test.pSystem->m_dwJobStatus = dwStatus;
    };
    test.pHandler->EndDocument();
    EXPECT_EQ(21, test.pHandler->m_nEndRounds) << dwStatus;  // the round under way is the last
    EXPECT_EQ(static_cast<DWORD>(IDLE), test.context.m_dwPortState);
  }
}

class TPacketHandler : public TVornPrinterHandlerClass {
public:
  TPacketHandler(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
      : TVornPrinterHandlerClass(pPortState, pSystem, pContext) {
    EnablePacketWriter();
  }
};

TEST(JobData, TheStagingWriterSendsWholePacketsAndTheRestAtTheEnd) {
  TTestHandler<TPacketHandler> test(0);
  ASSERT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  std::string strData(2500, 'x');
  for (size_t i = 0; i < strData.size(); ++i) strData[i] = static_cast<char>('a' + i % 26);
  DWORD cbWritten = 0;
  EXPECT_TRUE(test.pHandler->SendToPrinter(reinterpret_cast<LPBYTE>(strData.data()), 1500, &cbWritten, 10, 10, nullptr));
  EXPECT_EQ(1500u, cbWritten);
  EXPECT_EQ(strData.substr(0, 1024), test.pSystem->m_strWritten);
  EXPECT_TRUE(
      test.pHandler->SendToPrinter(reinterpret_cast<LPBYTE>(strData.data() + 1500), 1000, &cbWritten, 10, 10, nullptr));
  EXPECT_EQ(2048u, test.pSystem->m_strWritten.size());
  test.pHandler->EndDocument();
  EXPECT_EQ(strData, test.pSystem->m_strWritten);
}

// The job-information record's function fails as a family's does, leaving the given last error, or
// goes on; a failed write of job data fails at once.
class TFailingRecordHandler : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;
  DWORD OnCallFunction(DWORD, DWORD dwParameter, DWORD, DWORD*, DWORD* pdwHandled) override {
    *pdwHandled = dwParameter == 2 && m_bFails;
    if (!*pdwHandled) return 1;
    if (m_dwLeftError != 0) SetLastError(m_dwLeftError);
    return 0;
  }
  DWORD RetryFailedSend() override { return 0; }
  bool m_bFails = true;
  DWORD m_dwLeftError = 0;
};

// A failed write says why: 30 when the printer did not answer in time, else 29. Neither an error
// some call on the way left behind nor one from before the write passes for the reason.
TEST(JobData, AFailedWriteSaysWhyWhateverErrorWasLeftOnTheWay) {
  const struct {
    const char* pszWhat;
    bool bFunctionFails;
    DWORD dwLeft;  // by the function
    void (*pfnPort)(CFakeSystem&);
    DWORD dwError;
  } cases[] = {
      {"the function fails leaving no error", true, 0, [](CFakeSystem&) {}, ERROR_WRITE_FAULT},
      {"the function fails after reading the job", true, ERROR_INSUFFICIENT_BUFFER, [](CFakeSystem&) {},
       ERROR_WRITE_FAULT},
      {"the function found no answer in time", true, ERROR_READ_FAULT, [](CFakeSystem&) {}, ERROR_READ_FAULT},
      {"the lower port's write fails", false, 0, [](CFakeSystem& system) { system.m_bWriteFails = true; },
       ERROR_WRITE_FAULT},
      {"a second connection in test mode", false, 0, [](CFakeSystem& system) { system.m_dwFlags |= 2; },
       ERROR_WRITE_FAULT},
  };
  for (const auto& c : cases) {
    TTestHandler<TFailingRecordHandler> test(0);
    test.pHandler->m_bFails = c.bFunctionFails;
    test.pHandler->m_dwLeftError = c.dwLeft;
    ASSERT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
    c.pfnPort(*test.pSystem);
    // Offered as the spooler does: again from the first byte not taken, until a write fails.
    std::string strJob = DriverRecords::JobInformationRecord(1, 1, 0) + "LABEL";
    size_t nAt = 0;
    BOOL bResult = TRUE;
    for (int nOffers = 0; bResult && nAt < strJob.size() && nOffers < 5; ++nOffers) {
      DWORD cbTaken = 0;
      SetLastError(ERROR_READ_FAULT);  // left by an earlier call of the thread
      bResult = test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(strJob.data() + nAt),
                                           static_cast<DWORD>(strJob.size() - nAt), &cbTaken);
      nAt += cbTaken;
    }
    EXPECT_FALSE(bResult) << c.pszWhat;
    EXPECT_EQ(c.dwError, GetLastError()) << c.pszWhat;
  }
}

TEST(StatusChecks, WhichModesEachCheckTypeAllows) {
  // Modes 0 (protocol query) to 4 (end of a job) per status check type.
  const char* const apszAllowed[] = {"00000", "10000", "01110", "11100", "01000", "10001", "11100", "11110"};
  TTestHandler<> test(58);
  for (DWORD dwType = 0; dwType < 8; ++dwType) {
    test.pHandler->SetStatusCheckType(dwType);
    for (BYTE nMode = 0; nMode < 5; ++nMode)
      EXPECT_EQ(apszAllowed[dwType][nMode] == '1', test.pHandler->IsStatusCheckAllowed(nMode) != 0)
          << "type " << dwType << " mode " << int(nMode);
  }
}

TEST(StatusChecks, TheRegistrysCheckTypeTwoBecomesOneAtTheFirstCheck) {
  TTestHandler<> test(58);
  test.pSystem->SetDriverDword(L"StatusRequestMode", 1);
  test.pSystem->SetDriverDword(L"StatusDelayMode", 2);
  ASSERT_TRUE(test.pHandler->StartDocument(Printer(), 7, 1, DocInfo()));
  EXPECT_EQ(2u, test.pHandler->GetStatusCheckType());
  EXPECT_EQ(1u, test.pHandler->IsStatusCheckNeeded(1, 1));
  EXPECT_EQ(1u, test.pHandler->GetStatusCheckType());
}

}  // namespace
