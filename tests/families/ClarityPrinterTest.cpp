// Clarity printers behind the real DLL, against a simulated printer: the status poll for the JSON
// report and for "QVMGetStatus", the job-time poll at the settings record, and the job's own frames.
#include "ClarityPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"

namespace {

using namespace DriverRecords;
using namespace std::string_literals;

// U16 and U32 build the little-endian byte strings the simulated printer expects. For example,
// U16(0x5010) is 0x10 then 0x50, and U32 writes its low 16 bits first.
std::string U16(unsigned nValue) { return {static_cast<char>(nValue & 0xFF), static_cast<char>(nValue >> 8)}; }
std::string U32(unsigned nValue) { return U16(nValue & 0xFFFF) + U16(nValue >> 16); }

// A fault list with one fault and no warnings. The job tests expect its F entry to appear as
// "Errors: No printhead connected.".
const char* const PRINTHEAD_FAULT =
    "<Errors><Faults><F Name=\"PHD1NoPrintHead\">Printhead absent</F></Faults><Warnings/></Errors>";

class ClarityPrinter : public CPrintJobFixture<CClarityPrinter> {
 protected:
  // A parse error is recorded with EXPECT rather than ASSERT, so the test goes on to check
  // whatever the document holds.
  JsonDocument Report() {
    JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
    EXPECT_FALSE(report.HasParseError());
    return report;
  }
  // Joins the internalId of each deviceStatus entry with a trailing ';', for example "InkLow;".
  static std::wstring Statuses(const JsonDocument& report) {
    std::wstring strStatuses;
    for (const auto& entry : report[L"deviceStatus"].GetArray())
      strStatuses += std::wstring(entry[L"internalId"].GetString()) + L";";
    return strStatuses;
  }
  // The commands the printer was asked, in the poll's order, as "command=count;".
  std::string Commands() {
    // Counts for 4102 and 2 show whether the poll went past its first four commands.
    std::string strCounts;
    for (unsigned short wCommand : {1, 4101, 8, 4097, 4102, 2})
      strCounts += std::to_string(wCommand) + "=" + std::to_string(printer.Commands(wCommand)) + ";";
    return strCounts;
  }
  // Passing 2 as wFlags is what the no-query test uses to skip the job-time status query.
  static std::string JobWithSettings(const std::string& strData, WORD wFlags = 0) {
    TSettings settings;
    settings.bTrackingVersion = 2;  // the record's flags count
    settings.wFlags = wFlags;
    return SettingsRecord(settings) + strData;
  }
};

// Each of the six commands is asked once, and each gets its own ack. The job date array reads as
// hour 9, minute 5, second 7, day 3, month 2 and year 2026, giving "2026-02-03 09:05:07". The
// expiry "01/03/2027" gives "2027-03-01".
TEST_F(ClarityPrinter, TheFullReportRunsTheWholePoll) {
  UseLanguage(41);
  printer.SetFlags(2 | 8 | 16);
  printer.SetSuppliesXml(
      "<Supplies><Supply type=\"Ink\"><level>64</level><expires>08:00:00 01/03/2027</expires>"
      "</Supply></Supplies>");
  CClarityPrinter::TCurrentJob job;
  job.strName = L"CARTON";
  const unsigned short awDate[] = {9, 5, 7, 3, 2, 2026};
  std::copy(std::begin(awDate), std::end(awDate), job.awDate);
  printer.SetCurrentJob(job);
  printer.SetFaultsXml("<Errors><Faults/><Warnings><W Name=\"LowInk\">Ink low</W></Warnings></Errors>");
  printer.SetVersionXml("<Version><C Name=\"Clarity\"><V Name=\"Version\">4.2.1</V></C></Version>");
  // The counters are laid out as batch 1500 (4 bytes), total 90000 (4 bytes), throughput 120 (2
  // bytes), four skipped bytes, and then efficiency 97 and the long-term values 110 and 95 (2
  // bytes each).
  printer.SetCounters(U32(1500) + U32(90000) + U16(120) + std::string(4, '\0') + U16(97) + U16(110) + U16(95));

  const JsonDocument report = Report();
  EXPECT_EQ("1=1;4101=1;8=1;4097=1;4102=1;2=1;", Commands());
  EXPECT_EQ(6, printer.RequestCount("ack"));
  EXPECT_EQ(
      L"CurrentJob=CARTON;JobSelectionDate=2026-02-03 09:05:07;FirmwareVersion=4.2.1;BatchProductCount=1500;"
      L"TotalProductCount=90000;PrintThroughput=120;PrintEfficiency=97;LongtermPrintThroughput=110;"
      L"LongtermPrintEfficiency=95;",
      ParameterText(report[L"deviceParameters"]));
  EXPECT_EQ(L"Ink: ExpiryDate=2027-03-01;Level=64;\n", ConsumablesText(report));
  EXPECT_EQ(L"InkLow;", Statuses(report));
}

// The language is set anew on each pass, and each block read asks commands 1, 4101, 8 and 4097
// once. After six cases each has a count of 6, and 4102 and 2 are never asked.
TEST_F(ClarityPrinter, TheBlockRunsTheFirstEightStates) {
  const struct {
    unsigned long dwFlags;
    LONG nStatus;
  } cases[] = {{2, 997}, {0, 0}, {5, 999}, {18, 997}, {10, 998}, {3, 996}};
  for (const auto& c : cases) {
    UseLanguage(54);
    printer.SetFlags(c.dwFlags);
    EXPECT_EQ(c.nStatus, Block().nStatusCode) << c.dwFlags;
  }
  EXPECT_EQ("1=6;4101=6;8=6;4097=6;4102=0;2=0;", Commands());
}

// The supply named "Ink-Cartridge2" fills the second cartridge slot with 10030 for level 30. The
// slots with no supply in the reply hold 10101, and the printhead fault gives the second native
// code, 5208.
TEST_F(ClarityPrinter, CartridgesTheReplyDoesNotNameAreUnknown) {
  UseLanguage(73);
  printer.SetSuppliesXml("<Supplies><Supply type=\"Ink-Cartridge2\"><level>30</level></Supply></Supplies>");
  printer.SetFaultsXml(PRINTHEAD_FAULT);
  const TPrinterStatus status = Block();
  EXPECT_EQ(5208, status.anNativeCodes[1]);
  // W[16] to W[19]: cartridges 1 to 4.
  EXPECT_EQ(10101, status.awLevels[4]);
  EXPECT_EQ(10030, status.awLevels[5]);
  EXPECT_EQ(10101, status.awLevels[6]);
  EXPECT_EQ(10101, status.awLevels[7]);
}

// With flags 2, the job-time poll asks command 1 and stops there: it never asks for faults, the
// job text stays empty, and the data go through.
TEST_F(ClarityPrinter, ARunningPrinterEndsTheJobTimePollAfterItsFlags) {
  UseLanguage(41);
  printer.SetFlags(2);
  const TJobRun run = RunJob(JobWithSettings("LABEL"));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(1, printer.Commands(1));
  EXPECT_EQ(0, printer.Commands(4097));
  EXPECT_EQ(L"", LastJobText(run.dwJobId));
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL"));
}

// Check type 6 still asks for the fault list once, but the printhead fault does not stop the job.
TEST_F(ClarityPrinter, AFaultReportedOnlyLetsTheJobGoOn) {
  UseLanguage(41);
  printer.SetFlags(2 | 4);
  printer.SetFaultsXml(PRINTHEAD_FAULT);
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 6;
  const TJobRun run = RunJob(SettingsRecord(settings) + "LABEL");
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(1, printer.Commands(4097));
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL"));
}

// With the default check type, the same fault fails the write with ERROR_WRITE_FAULT, sets the
// fault text on the job and keeps "LABEL" from the printer.
TEST_F(ClarityPrinter, AFaultStopsTheJob) {
  UseLanguage(41);
  printer.SetFlags(2 | 4);
  printer.SetFaultsXml(PRINTHEAD_FAULT);
  const TJobRun run = RunJob(JobWithSettings("LABEL"));
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), run.outcome.dwError);
  EXPECT_EQ(1, printer.Commands(4097));
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Errors: No printhead connected."));
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
}

// Settings flags 2 skip the job-time query entirely, so command 1 is never asked even though the
// flags would report a fault state.
TEST_F(ClarityPrinter, NoJobTimeQueryWhenTheSettingsSayNone) {
  UseLanguage(41);
  printer.SetFlags(2 | 4);
  const TJobRun run = RunJob(JobWithSettings("LABEL", 2));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(0, printer.Commands(1));
}

// The length field counts the two-byte code and the four-byte length itself plus the text, so
// "one" gives 9.
std::string JobRequest(const std::string& strText) {
  return CClarityPrinter::Frame(0x13, U16(0x5010) + U32(6 + static_cast<unsigned>(strText.size())) + strText);
}
const std::string JOB_ACK = CClarityPrinter::Frame(0x17, "");

// Each job request frame is answered before the next one is sent, and the plain 0x11 frame counts
// as one job frame. All frames reach the printer unchanged, followed by "LABEL".
TEST_F(ClarityPrinter, JobFramesAreAnsweredFrameByFrame) {
  UseLanguage(41);
  const std::string strFrames =
      JobRequest("one") + JOB_ACK + JobRequest("two") + JOB_ACK + CClarityPrinter::Frame(0x11, "plain") + "LABEL";
  const TJobRun run = RunJob(JobWithSettings(strFrames, 2));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(2, printer.RequestCount("job request"));
  EXPECT_EQ(1, printer.RequestCount("job frame"));
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find(strFrames));
}

// The printer asks a question before it acknowledges. The monitor's reply frame, Frame(0x47, "",
// 0x2211), must appear among the bytes the printer received.
TEST_F(ClarityPrinter, AQuestionOfThePrinterIsAnswered) {
  UseLanguage(41);
  printer.SetAskBeforeAnswer(true);
  const TJobRun run = RunJob(JobWithSettings(JobRequest("one") + JOB_ACK + "LABEL", 2));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(1, printer.RequestCount("answer"));
  EXPECT_NE(std::string::npos, printer.Received().find(CClarityPrinter::Frame(0x47, "", 0x2211)));
}

// After the refusal, only the one job request is sent. The job text is "Printing failed", and
// "LABEL" never reaches the printer.
TEST_F(ClarityPrinter, ARefusedJobFailsAndItsRestIsDropped) {
  UseLanguage(41);
  printer.SetRefuseJob(true);
  const TJobRun run = RunJob(JobWithSettings(JobRequest("one") + JOB_ACK + "LABEL", 2));
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(L"Printing failed", LastJobText(run.dwJobId));
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
  EXPECT_EQ(1, printer.RequestCount("job request"));
}

// ItemList and ItemData build the ESC ## blocks with a 0x10 or 0x11 type, a little-endian length
// and the payload. The "s" suffix makes the first operand a std::string so that + appends.
std::string ItemList(const std::string& strNames) {
  return "\x1B##\x10"s + U16(static_cast<unsigned>(strNames.size())) + strNames;
}
std::string ItemData(const std::string& strData) {
  return "\x1B##\x11"s + U32(static_cast<unsigned>(strData.size())) + strData;
}

// The printer's item list comes in two blocks that name barcode only when read as one. Names are
// matched without regard to case and empty names are skipped, so only "Stamp" is missing and
// causes the item data to be sent. The ESC ## blocks themselves never reach the printer.
TEST_F(ClarityPrinter, ItemDataGoOnlyWhenThePrinterLacksAnItem) {
  UseLanguage(41);
  printer.SetItemBlocks({L"logo|ba", L"rcode|font"});
  const struct {
    std::string strNames;
    bool bSent;
  } cases[] = {{"Logo|Font", false}, {"Logo|Stamp", true}, {"logo||barcode", false}};
  for (const auto& c : cases) {
    const TJobRun run = RunJob(JobWithSettings(ItemList(c.strNames) + ItemData("ITEMDATA") + "LABEL", 2));
    EXPECT_TRUE(run.outcome.bResult) << c.strNames;
    const std::string strData = printer.Documents().back().strData;
    EXPECT_EQ(c.bSent, strData.find("ITEMDATA") != std::string::npos) << c.strNames;
    EXPECT_NE(std::string::npos, strData.find("LABEL")) << c.strNames;
    EXPECT_EQ(std::string::npos, strData.find("\x1B##")) << c.strNames;
  }
  // Each of the three jobs asks for the item list once and gets one "ack more" reply.
  EXPECT_EQ(3, printer.RequestCount("item list"));
  EXPECT_EQ(3, printer.RequestCount("ack more"));
}

}  // namespace
