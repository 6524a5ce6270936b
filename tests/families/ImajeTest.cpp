// Imaje ink-jet coders: the flag field at unit level, and a simulated coder behind the real DLL
// for the flag groups of both languages and for jobs.
#include "DriverRecords.h"
#include "FakeSystem.h"
#include "FamilyTestHelpers.h"
#include "ImajePrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/imaje/TImajePrinterHandlerClass.h"

#include <cstring>

namespace {

using namespace DriverRecords;

std::string FlagField(const std::string& strReply) {
  BYTE abRecord[100] = {};
  memcpy(abRecord, strReply.data(), std::min<size_t>(strReply.size(), 99));
  FindImajeFlagField(abRecord);
  return reinterpret_cast<const char*>(abRecord);
}

TEST(ImajeFlags, TheFieldIsTheEightDigitsBehindTheLastOtherCharacter) {
  EXPECT_EQ("00001000", FlagField("00001000\r\n"));
  EXPECT_EQ("10000001", FlagField("S16=10000001\r\n"));
  EXPECT_EQ("10000001", FlagField("S1=100000012345\r\n"));  // the first eight digits of a run
  EXPECT_EQ("S1=0001000\r\n", FlagField("S1=0001000\r\n"));  // seven digits: the reply stays
  EXPECT_EQ(std::string(99, 'x'), FlagField(std::string(120, 'x')));  // the record stays text
}

TEST(ImajeFlags, OnlyTheCodersErrorFlagsStopTheJob) {
  for (DWORD dwCode : {11u, 12u, 15u, 129u, 131u, 132u, 133u, 135u}) EXPECT_TRUE(IsImajeErrorFlag(dwCode)) << dwCode;
  for (DWORD dwCode : {0u, 8u, 13u, 128u, 130u, 134u, 143u}) EXPECT_FALSE(IsImajeErrorFlag(dwCode)) << dwCode;
}

TEST(ImajeHandler, AnOldBlockOrAnotherLanguageIsNotAsked) {
  TTestPortContext context;
  TImajePrinterHandlerClass handler(&context.m_dwPortState, new CFakeSystem, &context);
  TPrinterStatus status{};
  DWORD dwStatus = 77;
  EXPECT_EQ(0u, handler.GetStatusFromPrinter(&dwStatus, &status, 8, 1));
  EXPECT_EQ(77u, dwStatus);
  EXPECT_EQ(0u, handler.GetStatusFromPrinter(&dwStatus, &status, 13, 5));
  EXPECT_EQ(static_cast<DWORD>(-1), dwStatus);
}

class ImajePrinter : public CPrintJobFixture<CImajePrinter> {};

TEST_F(ImajePrinter, TheFirstRaisedFlagOfTheLanguagesGroupsIsTheStatus) {
  const struct {
    DWORD dwBiDirType;
    std::map<int, std::string> mapFlags;
    LONG nStatus;
  } cases[] = {
      {8, {{1, "00001000"}}, 11},
      {8, {{2, "00000001"}, {4, "10000000"}}, 16},
      {8, {}, 0},
      {9, {{16, "10000000"}, {17, "00000001"}}, 135},
      {9, {{17, "01000000"}}, 142},
      {8, {{1, "0001000"}}, -1},  // a field of seven flags
  };
  for (const auto& c : cases) {
    UseLanguage(c.dwBiDirType);
    for (int nGroup : {1, 2, 4, 16, 17}) printer.SetFlags(nGroup, "00000000");
    for (const auto& [nGroup, strFlags] : c.mapFlags) printer.SetFlags(nGroup, strFlags);
    EXPECT_EQ(c.nStatus, Block().nStatusCode) << c.dwBiDirType << " " << c.nStatus;
  }
  EXPECT_EQ(0, printer.Requests(3));
}

TEST_F(ImajePrinter, ACoderThatOnlyAcknowledgesIsAskedTenTimes) {
  UseLanguage(8);
  printer.SetAckOnly(true);
  EXPECT_EQ(-1, Block().nStatusCode);
  EXPECT_EQ(10, printer.Requests(1));
  EXPECT_EQ(0, printer.Requests(2));
}

// A direct-query family's first JSON request is answered with the whole report, although the
// family's status query reports no result of its own.
TEST_F(ImajePrinter, TheFirstJsonRequestGetsTheWholeReport) {
  UseLanguage(9);
  printer.SetFlags(16, "00100000");
  const std::wstring strReport = ReportText(spooler, hPort, LR"({"version":1,"responseType":"status3"})");
  EXPECT_NE(std::wstring::npos, strReport.find(L"\"deviceStatus\"")) << strReport;
}

TEST_F(ImajePrinter, AnErrorFlagStopsTheJobData) {
  UseLanguage(8);
  TSettings settings;
  settings.wCheckType = 2;  // status requests in the job
  const std::string strJob = SettingsRecord(settings) + "LABEL-1" + JobInformationRecord(1, 1, 0) + "LABEL-2-DATA";
  EXPECT_TRUE(Print(strJob, 65536).bResult);
  EXPECT_LE(1, printer.Requests(4));
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL-1!S1\r\n!S2\r\n!S4\r\nLABEL-2-DATA"));

  printer.SetFlags(1, "00001000");  // code 11
  const TJobRun run = RunJob(strJob);
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
}

}  // namespace
