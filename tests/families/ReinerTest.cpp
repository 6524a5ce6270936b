// Reiner printers: the device-status exchange at unit level, and a simulated printer behind the
// real DLL for the ten-second status spacing, the block and a job that waits for the device.

#include "DriverRecords.h"
#include "FakeSystem.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "ReinerPrinter.h"
#include "TestHandler.h"
#include "direct/reiner/TReinerPrinterHandlerClass.h"

namespace {

using namespace DriverRecords;

class ReinerHandler : public ::testing::Test {
protected:
  TTestHandler<TReinerPrinterHandlerClass> test{36};
  TReinerPrinterHandlerClass& Handler() { return *test.pHandler; }
};

TEST_F(ReinerHandler, AnEmptyFirstReadIsFollowedByASecondOne) {
  CReinerPrinter::TDeviceStatus device;
  device.wSecondStatus = 7;
  device.wLevel1 = 10050;
  device.wLevel2 = 10101;
  test.pSystem->m_dqReads = {{""}, {CReinerPrinter::Record(device, 24)}};
  TPrinterStatus status{};
  LONG nStatus = 0;
  DWORD dwReady = 0;
  EXPECT_EQ(1u, Handler().QueryDeviceStatus(nStatus, &status, dwReady, false));
  EXPECT_EQ(100, nStatus);
  EXPECT_EQ(1u, dwReady);
  EXPECT_EQ(100, status.anNativeCodes[0]);
  EXPECT_EQ(7, status.anNativeCodes[1]);
  EXPECT_EQ(10050, status.awLevels[6]);
  EXPECT_EQ(10101, status.awLevels[7]);
  EXPECT_EQ(CReinerPrinter::QUERY_CALL, test.pSystem->m_strWritten);
}

// The second read gathers the record's pieces and stops at its end: what comes behind it is left
// to the next read.
TEST_F(ReinerHandler, TheSecondReadEndsWithTheRecord) {
  CReinerPrinter::TDeviceStatus device;
  device.dwDeviceStatus = 5;
  device.wLevel2 = 300;
  const std::string strRecord = CReinerPrinter::Record(device);
  test.pSystem->m_dqReads = {{""}, {strRecord.substr(0, 12)}, {strRecord.substr(12)}, {"behind"}};
  TPrinterStatus status{};
  LONG nStatus = 0;
  DWORD dwReady = 0;
  EXPECT_EQ(1u, Handler().QueryDeviceStatus(nStatus, &status, dwReady, false));
  EXPECT_EQ(5, nStatus);
  EXPECT_EQ(300, status.awLevels[7]);
  ASSERT_EQ(1u, test.pSystem->m_dqReads.size());
  EXPECT_EQ("behind", test.pSystem->m_dqReads.front().strBytes);
}

TEST_F(ReinerHandler, ARecordOfNineteenBytesFails) {
  test.pSystem->m_dqReads = {{CReinerPrinter::Record({}, 19)}};
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(0u, Handler().GetStatusFromPrinter(&dwStatus, &status, 36, 5));
  EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), GetLastError());
  EXPECT_EQ(-1, static_cast<LONG>(dwStatus));
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

TEST_F(ReinerHandler, TheDeviceStatusCountsWithItsLowSixteenBits) {
  CReinerPrinter::TDeviceStatus device;
  device.dwDeviceStatus = 98309;
  test.pSystem->m_dqReads = {{CReinerPrinter::Record(device)}};
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(1u, Handler().GetStatusFromPrinter(&dwStatus, &status, 36, 5));
  EXPECT_EQ(32773u, dwStatus);
  EXPECT_EQ(32773, status.nStatusCode);
  EXPECT_EQ(32773, static_cast<WORD>(status.anNativeCodes[0]));

  // Under a job the device is not ready: with the job-record value unset the job goes on.
  test.pSystem->m_dqReads = {{CReinerPrinter::Record(device)}};
  DWORD dwActivity = ACTIVITY_WRITING, dwResult = 0;
  EXPECT_EQ(1u, Handler().RequestStatus(&status, 36, &dwActivity, 2, &dwResult));
  EXPECT_EQ(1u, dwResult);
  EXPECT_EQ(static_cast<DWORD>(ACTIVITY_WRITING), dwActivity);
}

TEST_F(ReinerHandler, ModeThreeAsksNothing) {
  TPrinterStatus status{};
  DWORD dwActivity = 0, dwResult = 0;
  EXPECT_EQ(0u, Handler().RequestStatus(&status, 36, &dwActivity, 3, &dwResult));
  EXPECT_EQ(1u, dwResult);
  EXPECT_EQ("", test.pSystem->m_strWritten);
}

class ReinerPrinter : public CPrintJobFixture<CReinerPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(36);
  }
  void AskJson() {
    EXPECT_FALSE(ReportText(spooler, hPort, FULL_STATUS).empty());
  }
};

TEST_F(ReinerPrinter, WithinTenSecondsTheStoredBlockAnswersWhileAJsonRequestAsks) {
  CReinerPrinter::TDeviceStatus device;
  device.dwDeviceStatus = 5;
  printer.SetDeviceStatus(device);
  EXPECT_EQ(STATUS_CODE_NONE_YET, Block().nStatusCode);
  EXPECT_EQ("", printer.Received());

  AskJson();
  EXPECT_EQ(CReinerPrinter::QUERY_CALL, printer.Received());
  const TPrinterStatus status = Block();
  EXPECT_EQ(5, status.nStatusCode);
  EXPECT_EQ(5, status.anNativeCodes[0]);
  EXPECT_EQ(1, printer.Calls(CReinerPrinter::QUERY_CALL));
}

// The device status is the printer's number, never one of the monitor's negative codes: -1 (not
// reached), -3 (printing), -6 (no status yet) or -10 (no reverse channel).
TEST_F(ReinerPrinter, TheDeviceStatusReadsUnsigned) {
  const struct {
    DWORD dwDeviceStatus;
    LONG nCode;
  } cases[] = {{100, 100}, {98309, 32773}, {0xFFDC, 65500}, {0xFFFF, 65535}, {0xFFFA, 65530}, {0x1FFFD, 65533}};
  for (const auto& c : cases) {
    CReinerPrinter::TDeviceStatus device;
    device.dwDeviceStatus = c.dwDeviceStatus;
    printer.SetDeviceStatus(device);
    // The report tells what the block tells: a device status that is not 0 is no "ok".
    EXPECT_EQ(L"error", OverallStatus(spooler, hPort, FULL_STATUS)) << c.dwDeviceStatus;
    EXPECT_EQ(c.nCode, Block().nStatusCode) << c.dwDeviceStatus;
  }
}

TEST_F(ReinerPrinter, AFailingWriteGivesMinusOne) {
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  AskJson();
  const TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

TEST_F(ReinerPrinter, WithTheJobRecordValueTheJobWaitsUntilTheDeviceIsReady) {
  CReinerPrinter::TDeviceStatus device;
  device.dwDeviceStatus = 5;
  printer.SetDeviceStatus(device);
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.nJobTrackingValue = 1;
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const std::string strJob = SettingsRecord(settings) + "LABEL-1" + JobInformationRecord(1, 1, 0) + "LABEL-2";
  const CSpoolerStandIn::TWriteOutcome held = spooler.Write(hPort, strJob, 65536, 2);
  EXPECT_TRUE(held.bResult);
  EXPECT_LT(held.cbTaken, strJob.size());
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL-2"));
  EXPECT_LE(1, printer.Calls(CReinerPrinter::JOB_CALL));

  device.dwDeviceStatus = 100;
  printer.SetDeviceStatus(device);
  EXPECT_TRUE(spooler.Write(hPort, strJob.substr(held.cbTaken)).bResult);
  spooler.EndDoc(hPort);
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL-2"));
  EXPECT_EQ(0, printer.Calls(CReinerPrinter::QUERY_CALL));
}

// The printer on a network port, whose empty read waits a whole read time-out.
class ReinerNetworkPrinter : public ReinerPrinter {
protected:
  void SetUp() override {
    ReinerPrinter::SetUp();
    UseNetworkPort();
  }
};

// A printer that answers later than the first read waits: that read comes back empty and the
// record is read again. The record's length ends that read: reading on to an empty read would hold
// the query up a further read time-out.
TEST_F(ReinerNetworkPrinter, ARecordLaterThanTheFirstReadEndsTheSecondRead) {
  CReinerPrinter::TDeviceStatus device;
  device.dwDeviceStatus = 5;
  device.wSecondStatus = 7;
  device.wLevel1 = 10050;
  printer.SetDeviceStatus(device);
  printer.DelayAnswers(3500);
  const TPortCost cost = PortCostOf([&] { AskJson(); });
  const TPrinterStatus status = Block();
  EXPECT_EQ(5, status.nStatusCode);
  EXPECT_EQ(7, status.anNativeCodes[1]);
  EXPECT_EQ(10050, status.awLevels[6]);
  EXPECT_EQ(1, printer.Calls(CReinerPrinter::QUERY_CALL));
  // The empty first read and the one that brought the record.
  EXPECT_EQ(2, cost.nReads);
  EXPECT_LT(cost.ullTookMs, 6000u) << "the query waited a read time-out after the record";
}

}  // namespace
