// Two printers on two ports of one monitor. Printer A stops answering in the middle of a job; its
// job fails, and with failed-job handling on, the job's end waits out the failed-job time-out.
// That wait is A's own business: port B's first status query, its first job, the rest of a job
// already running on it and a query that creates another handler on it all go on while A's
// pfnEndDocPort still waits, and as they would with no port A at all.

#include "DriverDevmode.h"
#include "PrinterStatus.h"
#include "SimulatedPrinter.h"
#include "SpoolerStandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

const wchar_t* const PRINTER_A = L"Printer A";
const wchar_t* const PRINTER_B = L"Printer B";
// The generic handler: it passes jobs on and asks its printer nothing.
constexpr DWORD GENERIC_LANGUAGE = 0;
// Long beside everything port B does (well under a second each on printers that answer at once).
constexpr DWORD FAILED_JOB_SECONDS = 10;

class TwoPorts : public ::testing::Test {
protected:
  void SetUp() override {
    for (const wchar_t* pName : {PRINTER_A, PRINTER_B}) {
      TModelPrinter model;
      model.strName = pName;
      model.vecDevmode = CDriverDevmode(200).LayoutA(GENERIC_LANGUAGE, 0, FAILED_JOB_SECONDS, 1).Bytes();
      spooler.Model().PutPrinter(model);
    }
    printerA.WaitLikeANetworkPort();
    printerB.WaitLikeANetworkPort();
    hPortA = spooler.OpenPort(L"LAN_A", PRINTER_A, printerA);
    hPortB = spooler.OpenPort(L"LAN_B", PRINTER_B, printerB);
    ASSERT_NE(nullptr, hPortA);
    ASSERT_NE(nullptr, hPortB);
  }
  void TearDown() override {
    spooler.ClosePort(hPortA);
    spooler.ClosePort(hPortB);
  }

  DWORD QueueJob(const wchar_t* pPrinter) {
    const DWORD dwJobId = m_dwNextJob++;
    spooler.Model().AddJob(pPrinter, {dwJobId, L"Labels", 0, {}, {}});
    return dwJobId;
  }
  BOOL StartJob(HANDLE hPort, const wchar_t* pPrinter) {
    return spooler.StartDoc(hPort, pPrinter, QueueJob(pPrinter), L"Labels");
  }

  // Printer A stops taking data: its job's write fails, and the job's end waits for the failed-job
  // time-out. Returns once A's pfnEndDocPort has begun that wait; m_bAEnded is set when it returns.
  void FailJobOnA() {
    ASSERT_TRUE(StartJob(hPortA, PRINTER_A));
    printerA.FailNextWrites(1000, ERROR_GEN_FAILURE);
    const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPortA, "^XA^FDA^XZ");
    ASSERT_FALSE(outcome.bResult);
    m_endOfA = std::thread([this] {
      spooler.EndDoc(hPortA);
      m_bAEnded = true;
    });
    // The end reaches its wait at once; the wait lasts seconds.
    Sleep(500);
    ASSERT_FALSE(m_bAEnded);
  }
  // Whether port B's calls were done while A's job end still waited.
  bool DoneWhileAWaits(const std::function<void()>& bCalls) {
    bCalls();
    const bool bAStillWaits = !m_bAEnded;
    m_endOfA.join();
    return bAStillWaits;
  }

  TPrinterStatus Block(HANDLE hPort, const std::wstring& strValueName = L"QVMGetStatus") {
    const CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, strValueName, sizeof(TPrinterStatus));
    EXPECT_TRUE(answer.bResult);
    TPrinterStatus status{};
    memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
    return status;
  }

  CSpoolerStandIn spooler;
  CSimulatedPrinter printerA, printerB;
  HANDLE hPortA = nullptr, hPortB = nullptr;
  DWORD m_dwNextJob = 1;
  std::thread m_endOfA;
  std::atomic<bool> m_bAEnded{false};
};

TEST_F(TwoPorts, AnotherPortsFirstStatusQueryDoesNotWaitForAFailedJobsEnd) {
  FailJobOnA();
  TPrinterStatus status{};
  EXPECT_TRUE(DoneWhileAWaits([&] { status = Block(hPortB); }));
  EXPECT_EQ(static_cast<DWORD>(PRINTER_STATUS_SIZE), status.cbSize);
}

TEST_F(TwoPorts, AnotherPortsFirstJobDoesNotWaitForAFailedJobsEnd) {
  FailJobOnA();
  CSpoolerStandIn::TWriteOutcome outcome;
  EXPECT_TRUE(DoneWhileAWaits([&] {
    ASSERT_TRUE(StartJob(hPortB, PRINTER_B));
    outcome = spooler.Write(hPortB, "^XA^FDB^XZ");
    EXPECT_TRUE(spooler.EndDoc(hPortB));
  }));
  EXPECT_TRUE(outcome.bResult);
  ASSERT_EQ(1u, printerB.Documents().size());
  EXPECT_EQ("^XA^FDB^XZ", printerB.Documents()[0].strData);
  EXPECT_TRUE(printerB.Documents()[0].bEnded);
}

TEST_F(TwoPorts, AJobRunningOnAnotherPortWritesAndEndsWhileAFailedJobEnds) {
  ASSERT_TRUE(StartJob(hPortB, PRINTER_B));
  ASSERT_TRUE(spooler.Write(hPortB, "^XA").bResult);
  FailJobOnA();
  EXPECT_TRUE(DoneWhileAWaits([&] {
    EXPECT_TRUE(spooler.Write(hPortB, "^FDB^XZ").bResult);
    EXPECT_TRUE(spooler.EndDoc(hPortB));
  }));
  ASSERT_EQ(1u, printerB.Documents().size());
  EXPECT_EQ("^XA^FDB^XZ", printerB.Documents()[0].strData);
}

// A status query that names another printer language creates a second handler on port B while
// B's job runs. The job keeps the port: the query answers from the new handler's stored status
// (none yet) and sends the printer nothing in the middle of the job.
TEST_F(TwoPorts, AQueryThatCreatesAHandlerWhileAJobRunsNeitherWaitsNorBargesIntoTheJob) {
  ASSERT_TRUE(StartJob(hPortB, PRINTER_B));
  ASSERT_TRUE(spooler.Write(hPortB, "^XA").bResult);
  FailJobOnA();
  TPrinterStatus status{};
  EXPECT_TRUE(DoneWhileAWaits([&] {
    status = Block(hPortB, L"QVMGetStatusZPL");
    EXPECT_TRUE(spooler.Write(hPortB, "^FDB^XZ").bResult);
    EXPECT_TRUE(spooler.EndDoc(hPortB));
  }));
  EXPECT_EQ(STATUS_CODE_NONE_YET, status.nStatusCode);
  ASSERT_EQ(1u, printerB.Documents().size());
  EXPECT_EQ("^XA^FDB^XZ", printerB.Documents()[0].strData);
  EXPECT_EQ("^XA^FDB^XZ", printerB.Received());
}

}  // namespace
