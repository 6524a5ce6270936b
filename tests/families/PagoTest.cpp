// Pago printers: the record reader and the two decodings at unit level over a fake clock, and a
// simulated printer behind the real DLL for queries, jobs and the reports it pushes by itself.

#include "DriverRecords.h"
#include "FakeSystem.h"
#include "PagoPrinter.h"
#include "PrintJobFixture.h"
#include "StatusApplication.h"
#include "TestHandler.h"
#include "direct/pago/TPagoPrinterHandlerClass.h"

#include <string>

namespace {

using namespace DriverRecords;

// The handler with its state word in the test's hand, to stand for a running status query.
class TPagoUnderTest : public TPagoPrinterHandlerClass {
public:
  using TPagoPrinterHandlerClass::TPagoPrinterHandlerClass;
  void SetActivity(DWORD dwActivity) { m_dwActivity = dwActivity; }
};

class PagoHandler : public ::testing::Test {
protected:
  TTestHandler<TPagoUnderTest> test{28};
  TPagoUnderTest& Handler() { return *test.pHandler; }
  CFakeSystem& System() { return *test.pSystem; }
  // One poll without a block: the status it gives.
  LONG Poll() {
    LONG nStatus = 0;
    EXPECT_EQ(1u, Handler().DecodeStatus(nStatus, nullptr));
    return nStatus;
  }
  std::string Read(DWORD* pdwElapsed = nullptr) {
    char szRecord[TPagoPrinterHandlerClass::RECORD_LENGTH + 1] = {};
    const DWORD dwStart = System().m_dwTick;
    const bool bFound = Handler().ReadStatusRecord(nullptr, szRecord);
    if (pdwElapsed) *pdwElapsed = System().m_dwTick - dwStart;
    return bFound ? szRecord : "none";
  }
};

TEST_F(PagoHandler, TheReaderTakesTheLastWholeRecordOfAllBytesRead) {
  const std::string strI = CPagoPrinter::Record('I'), strE = CPagoPrinter::Record('E', 80);
  const struct {
    std::deque<CFakeSystem::TRead> dqReads;
    std::string strRecord;
  } cases[] = {
      {{{strI + strE}}, strE},                                  // two records: the later one
      {{{strI.substr(0, 7)}, {strI.substr(7)}}, strI},          // split over two reads
      {{{"xy" + strE.substr(0, 5)}, {strE.substr(5) + "S"}}, strE},  // behind other bytes
      {{{std::string(300, 'x') + strE}}, strE},                 // behind a buffer's worth of noise
      {{{strE + strI.substr(0, 10)}}, strE},                    // a record's beginning does not count
  };
  for (const auto& c : cases) {
    System().m_dqReads = c.dqReads;
    EXPECT_EQ(c.strRecord, Read()) << c.strRecord;
  }
}

TEST_F(PagoHandler, WithoutARecordTheReaderGivesUpAfter250Ms) {
  System().m_dqReads = {{std::string(300, 'x')}};
  DWORD dwElapsed = 0;
  EXPECT_EQ("none", Read(&dwElapsed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), GetLastError());
  EXPECT_GE(dwElapsed, 250u);
  EXPECT_LT(dwElapsed, 300u);
}

TEST_F(PagoHandler, ReportingIsSwitchedOnOnceAndAgainAfterAMinuteInAQuery) {
  const std::string strOn = "STA ON\r\n";
  Read();
  EXPECT_EQ(strOn, System().m_strWritten);
  Read();
  System().m_dwTick += 61000;
  Read();  // a minute later, but no status query runs
  EXPECT_EQ(strOn, System().m_strWritten);
  Handler().SetActivity(ACTIVITY_QUERYING);
  Read();
  EXPECT_EQ(strOn + strOn, System().m_strWritten);
  Read();
  EXPECT_EQ(strOn + strOn, System().m_strWritten);
}

TEST_F(PagoHandler, PolledAndJobRecordsDecodeByTheirOwnRules) {
  Handler().SetId(28);
  const struct {
    std::string strRecord;
    LONG nPolled;
    LONG nDuringJob;
  } cases[] = {
      {CPagoPrinter::Record('I'), 32765, 4169},      {CPagoPrinter::Record('R'), 32766, 4178},
      {CPagoPrinter::Record('P'), 32767, 4176},      {CPagoPrinter::Record('E', 80), 80, 80},
      {CPagoPrinter::Record('E', -3), 32761, -3},    {CPagoPrinter::Record('E', -12), 32759, -12},
      {CPagoPrinter::Record('E', 0), 32764, 4165},   {CPagoPrinter::Record('X'), -1, 4096 + 'X'},
  };
  for (const auto& c : cases) {
    System().m_dqReads = {{c.strRecord}};
    EXPECT_EQ(c.nPolled, Poll()) << c.strRecord;
    TPrinterStatus status{};
    std::string strData = c.strRecord;
    EXPECT_EQ(1u, Handler().ParseStatusBlock(reinterpret_cast<LPBYTE>(strData.data()),
                                             static_cast<DWORD>(strData.size()), &status));
    EXPECT_EQ(c.nDuringJob, status.nStatusCode) << c.strRecord;
    EXPECT_EQ(static_cast<SHORT>(c.nDuringJob), status.anNativeCodes[0]) << c.strRecord;
  }
}

TEST_F(PagoHandler, WithoutAFreshRecordTheLastStatusAnswers) {
  EXPECT_EQ(-1, Poll());  // nothing came yet
  System().m_dqReads = {{CPagoPrinter::Record('R')}};
  EXPECT_EQ(32766, Poll());
  EXPECT_EQ(32766, Poll());
  System().m_dqReads = {{std::string("STA I\0 0000     \r\n", 19)}};  // cut short by a zero byte
  EXPECT_EQ(32766, Poll());
}

class PagoPrinter : public CPrintJobFixture<CPagoPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(28);
  }
};

TEST_F(PagoPrinter, TheFirstQuerySwitchesReportingOnAndLaterOnesReadTheReports) {
  TPrinterStatus status = Block();
  EXPECT_EQ(32765, status.nStatusCode);
  EXPECT_EQ(32765, status.anNativeCodes[0]);
  EXPECT_EQ("STA ON\r\n", printer.Received());

  printer.SetState('E', 80);
  status = Block();
  EXPECT_EQ(80, status.nStatusCode);
  EXPECT_EQ(1, printer.ReportingRequests());

  // A printer that does not answer leaves the last status.
  printer.FailNextReads(1000, ERROR_GEN_FAILURE);
  EXPECT_EQ(80, Block().nStatusCode);
}

TEST_F(PagoPrinter, TheSettingsRecordsPollSwitchesReportingOnAndAnErrorStopsTheJob) {
  printer.SetState('E', 80);
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, SettingsRecord({}) + "LABEL");
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError);
  EXPECT_LE(1, printer.ReportingRequests());
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("STA ON\r\n"));
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
}

using PagoStatusApplication = CStatusApplicationPrinter<PagoPrinter>;

TEST_F(PagoStatusApplication, AReportPushedDuringTheJobReachesTheStatusApplication) {
  CStatusApplication application(strPrinter.c_str());
  EXPECT_EQ(32765, Block().nStatusCode);  // reporting is on from here
  ASSERT_TRUE(StartJob());
  EXPECT_TRUE(spooler.Write(hPort, "LABEL-1").bResult);
  printer.SetState('E', 80);
  EXPECT_TRUE(spooler.Write(hPort, "LABEL-2").bResult);
  EXPECT_EQ(80, application.Slot().nStatusCode);
  EXPECT_EQ(80, application.Slot().anNativeCodes[0]);
  spooler.EndDoc(hPort);
}

}  // namespace
