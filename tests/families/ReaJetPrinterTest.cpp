// REA JET printers (simulated) behind the real DLL: the status report over REA-PI, the device
// status record of the driver's status marker, and the REA-PI commands the driver embeds in a job.

#include "DriverRecords.h"
#include "JobComponent.h"
#include "PrintJobFixture.h"
#include "ReaJetPrinter.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DriverRecords;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF16<wchar_t>>;
using Names = std::vector<std::string>;

const std::string ESC = "\x1b";
// The driver's status marker: the monitor reads the device status record when it meets it.
const std::string STATUS_MARKER = DroppedMarker("");

// Builds a socket command as the job stream carries it: "Socket(", ESC, ",", the command and ")",
// then the payload, closed by a second ESC. Socket("SELECTJOB", "Line1") gives
// "Socket(\x1b,SELECTJOB)Line1\x1b".
std::string Socket(const std::string& strCommand, const std::string& strPayload) {
  return "Socket(" + ESC + "," + strCommand + ")" + strPayload + ESC;
}

// The chain of a SELECTJOB while another job runs: it is stopped, the new one set and started.
const Names SELECTJOB_REPLACING = {"SUBSCRIBE JOBSET", "SUBSCRIBE JOBSTARTED", "STOPJOB", "SUBSCRIBE JOBSTOPPED",
                                   "SETJOB",           "STARTJOB",             "SUBSCRIBE JOBSTARTED"};

// Prints through the spooler's port to a CReaJetPrinter on language 83; a test that needs language
// 82 calls UseLanguage again after SetUp.
class ReaJetPrinter : public CPrintJobFixture<CReaJetPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(83);
  }

  // Asks the port for QVMGetJSON with FULL_STATUS appended, allowing up to 64 KiB of output, and
  // parses the answer as wide-character JSON. A failed call or a parse error fails the test with
  // EXPECT, so the document still comes back and the caller's checks run on it.
  JsonDocument Report() {
    CSpoolerStandIn::TDataAnswer answer =
        spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + FULL_STATUS, 1 << 16);
    EXPECT_TRUE(answer.bResult);
    JsonDocument report;
    report.Parse(reinterpret_cast<const wchar_t*>(answer.strOutput.c_str()));
    EXPECT_FALSE(report.HasParseError());
    return report;
  }

  // Renders a JSON value for comparison: strings as they are, integers in decimal, doubles through
  // a wide stream with its default formatting, so 62.5 stays "62.5", and any other type as "?".
  static std::wstring Value(const JsonDocument::ValueType& value) {
    if (value.IsString()) return value.GetString();
    if (value.IsInt64()) return std::to_wstring(value.GetInt64());
    if (value.IsDouble()) {
      std::wostringstream text;
      text << value.GetDouble();
      return text.str();
    }
    return L"?";
  }
  // The parameters of a list as "id=value;" in their order.
  static std::wstring Parameters(const JsonDocument::ValueType& list) {
    std::wstring strParameters;
    for (const auto& parameter : list.GetArray())
      strParameters += std::wstring(parameter[L"internalId"].GetString()) + L"=" + Value(parameter[L"value"]) + L";";
    return strParameters;
  }
  // Lists each consumable as its internalId, ": ", its parameters and a newline. A report without
  // deviceConsumables gives an empty string, which is what the language 83 report is expected to
  // give.
  static std::wstring Consumables(const JsonDocument& report) {
    std::wstring strConsumables;
    if (!report.HasMember(L"deviceConsumables")) return strConsumables;
    for (const auto& consumable : report[L"deviceConsumables"].GetArray())
      strConsumables += std::wstring(consumable[L"internalId"].GetString()) + L": " +
                        Parameters(consumable[L"consumableParameters"]) + L"\n";
    return strConsumables;
  }
  // Joins each deviceStatus entry's internalId, with its hardwareDescription after a space when
  // there is one, each entry ended by ";". A report without deviceStatus gives an empty string.
  static std::wstring StatusTexts(const JsonDocument& report) {
    std::wstring strTexts;
    if (!report.HasMember(L"deviceStatus")) return strTexts;
    for (const auto& entry : report[L"deviceStatus"].GetArray()) {
      strTexts += entry[L"internalId"].GetString();
      if (entry.HasMember(L"hardwareDescription")) strTexts += std::wstring(L" ") + entry[L"hardwareDescription"].GetString();
      strTexts += L";";
    }
    return strTexts;
  }
  std::vector<std::wstring> JobTexts(DWORD dwJobId) { return spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts; }
  // True when strText is one of vecTexts exactly; a text that only contains it does not count.
  static bool Contains(const std::vector<std::wstring>& vecTexts, const std::wstring& strText) {
    return std::find(vecTexts.begin(), vecTexts.end(), strText) != vecTexts.end();
  }
  // A job in its own document; the spooler offers it in blocks of cbBlock bytes.
  struct TJob {
    DWORD dwJobId;
    CSpoolerStandIn::TWriteOutcome outcome;
  };
  // Queues a job, opens its document, offers strData and closes the document whatever the write's
  // outcome, so each call is one whole document. The outcome tells whether the write succeeded and
  // how many bytes were taken.
  TJob PrintJob(const std::string& strData, size_t cbBlock = 65536) {
    TJob job{QueueJob(), {}};
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, job.dwJobId, L"Labels"));
    job.outcome = spooler.Write(hPort, strData, cbBlock);
    spooler.EndDoc(hPort);
    return job;
  }
  // A settings record that the monitor stores; check type 6 is the stream mode.
  static std::string Settings(WORD wCheckType, const std::string& strStatusFolder = std::string()) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = wCheckType;
    settings.strJobStatusFolder = strStatusFolder;
    return SettingsRecord(settings);
  }
};

TEST_F(ReaJetPrinter, TheFullReportShakesHandsAndReadsFirmwareAndCounter) {
  printer.SetWelcomeVersions({"1.0", "2.0"});
  printer.SetFirmware("5.1.7");
  // Only the first counter, 120, shows up in the report, as TotalPrintCount.
  printer.SetPrintCounters({"120", "0x10", "7"});
  JsonDocument report = Report();
  ASSERT_TRUE(report.IsObject());
  EXPECT_EQ(L"online", std::wstring(report[L"operationState"].GetString()));
  EXPECT_EQ(L"FirmwareVersion=5.1.7;TotalPrintCount=120;", Parameters(report[L"deviceParameters"]));
  EXPECT_EQ(L"", Consumables(report));
  EXPECT_EQ(1, printer.Handshakes());
  // After its one handshake, a full report on language 83 sends exactly these two commands.
  EXPECT_EQ((Names{"GETDEVICEINFO", "GETPRODUCTIONDATA"}), printer.CommandNames());
  EXPECT_EQ("2.0", printer.Commands().at(0).strVersion);  // the welcome's last version
}

TEST_F(ReaJetPrinter, TheHighResolutionPrinterAlsoReportsItsCartridges) {
  // Language 82 adds GETCARTRIDGES to the poll's commands.
  UseLanguage(82);
  printer.SetCartridgesXml(
      "<CARTRIDGE><PRINTHEAD_ID>1</PRINTHEAD_ID><InkID>33</InkID><GAUGE_PERCENT>62.5</GAUGE_PERCENT>"
      "<Serialnumber>SN-9</Serialnumber><FillDate>20250102</FillDate><BestBefore>2027</BestBefore>"
      "<InkUsagePerPrint unit=\"nl\">2.5</InkUsagePerPrint><LABELSPRINTABLE>4000</LABELSPRINTABLE></CARTRIDGE>");
  JsonDocument report = Report();
  EXPECT_EQ((Names{"GETDEVICEINFO", "GETPRODUCTIONDATA", "GETCARTRIDGES"}), printer.CommandNames());
  // The expected line shows the report's conversions: PRINTHEAD_ID 1 becomes Cartridge2, the
  // eight-digit FillDate gains dashes, a four-digit BestBefore is reported as a wrong date, 2.5 nl
  // per print becomes 2500, and LABELSPRINTABLE gives RemainingVolume.
  EXPECT_EQ(L"Cartridge2: Id=33;Level=62.5;SerialNumber=SN-9;ChangeDate=2025-01-02;"
            L"ExpiryDate=Wrong date: '2027';ConsumptionRate=2500;RemainingVolume=4000;\n",
            Consumables(report));
}

TEST_F(ReaJetPrinter, APrinterThatGreetsWithoutAWelcomeIsNotAccessible) {
  // A welcome with no versions fails the handshake. The report then says notAccessible, a status
  // block gives -1, and no command is ever sent.
  printer.SetWelcomeVersions({});
  JsonDocument report = Report();
  EXPECT_EQ(L"notAccessible", std::wstring(report[L"operationState"].GetString()));
  EXPECT_EQ(-1, Block().nStatusCode);
  EXPECT_TRUE(printer.Commands().empty());
}

TEST_F(ReaJetPrinter, AWaitingPrinterIsToldToRetryAndTheMarkerReadsTheNextRecord) {
  // The first record is of kind 1, waiting for the user, and the second is of kind 3. Each time
  // the marker is met, one record is read.
  printer.QueueDeviceStatus(102, 18, 1, "Line1", "");
  printer.QueueDeviceStatus(0, 0, 3, "Line1", "");
  const std::string strJob = "AB" + STATUS_MARKER + "CD";
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  // Kind 1 makes the marker write ##Retry## in place of the rest and fail the write. The test
  // offers the remaining bytes again from cbTaken, and the marker then reads the second record.
  CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strJob);
  EXPECT_FALSE(first.bResult);
  EXPECT_EQ("AB##Retry##", printer.PrintData());
  EXPECT_TRUE(Contains(JobTexts(dwJobId), L"Waiting for user: Printhead not ready (102/18)"));
  EXPECT_EQ(1, Block().nStatusCode);  // the record's kind, without asking the printer

  CSpoolerStandIn::TWriteOutcome rest = spooler.Write(hPort, strJob.substr(first.cbTaken));
  spooler.EndDoc(hPort);
  EXPECT_TRUE(rest.bResult);
  // Two reads: one for each time the marker was met.
  EXPECT_EQ(2, printer.DeviceStatusReads());
  EXPECT_EQ("AB##Retry##CD", printer.PrintData());
  EXPECT_EQ(3, Block().nStatusCode);
  // The marker's records are read without any REA-PI command.
  EXPECT_TRUE(printer.Commands().empty());
}

TEST_F(ReaJetPrinter, AnErrorRecordLetsTheJobGoOnButNotCountAsSent) {
  // Kind 2 reports the record's message as an error among the job's texts and lets the data
  // through. The job never gets JOB_CONTROL_SENT_TO_PRINTER, and the block takes the record's kind
  // as its status code.
  printer.QueueDeviceStatus(300, 15, 2, "Line1", "Ink empty on head 2");
  TJob job = PrintJob("AB" + STATUS_MARKER + "CD");
  EXPECT_TRUE(job.outcome.bResult);
  EXPECT_EQ("ABCD", printer.PrintData());
  EXPECT_TRUE(Contains(JobTexts(job.dwJobId), L"Error: Ink empty on head 2 (300/15)"));
  const std::vector<DWORD> vecCommands = spooler.Model().GetJob(PRINTER, job.dwJobId).vecCommands;
  EXPECT_EQ(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), DWORD(JOB_CONTROL_SENT_TO_PRINTER)));
  EXPECT_EQ(2, Block().nStatusCode);
  EXPECT_EQ(1u, printer.Documents().size());  // the status block came without asking the printer
}

TEST_F(ReaJetPrinter, ALabelObjectGoesToThePrinterAsACommandWithItsEntry) {
  printer.SetWelcomeVersions({"1.0", "2.0"});
  TJob job = PrintJob("X" + Socket("SELECTLABELOBJECT", "<Entry><Object>Text1</Object></Entry>") + "Y");
  EXPECT_TRUE(job.outcome.bResult);
  // The socket command is cut out of the data, so only the bytes around it reach the print stream.
  EXPECT_EQ("XY", printer.PrintData());
  EXPECT_EQ(1, printer.Handshakes());
  ASSERT_EQ((Names{"SELECTLABELOBJECT"}), printer.CommandNames());
  // The entry is sent as the command's data, between a newline plus four spaces and a closing
  // newline.
  EXPECT_EQ("\n    <Entry><Object>Text1</Object></Entry>\n", printer.Commands()[0].strData);
  EXPECT_EQ("2.0", printer.Commands()[0].strVersion);
}

TEST_F(ReaJetPrinter, SelectJobStopsTheRunningJobAndStartsTheNewOne) {
  // A running job with id 7 makes SELECTJOB take the replacing chain.
  printer.SetJob("Old.job", 7, true);
  TJob job = PrintJob("X" + Socket("SELECTJOB", "Line1") + "Y");
  EXPECT_TRUE(job.outcome.bResult);
  EXPECT_EQ(SELECTJOB_REPLACING, printer.CommandNames());
  const std::vector<CReaJetPrinter::TCommand> vecCommands = printer.Commands();
  // STOPJOB names the running job's id, and SETJOB adds the new job's file name, the payload with
  // ".job" appended.
  EXPECT_EQ("<Job id = \"7\"/>", vecCommands[2].strData);
  EXPECT_EQ("<Job id = \"7\" /><Filename>Line1.job</Filename>", vecCommands[4].strData);
  EXPECT_EQ("Line1.job", printer.RunningJob());
  EXPECT_EQ("XY", printer.PrintData());
}

TEST_F(ReaJetPrinter, SelectJobOnAnIdlePrinterSetsAndStartsTheJobOnce) {
  printer.WithholdEvent("JOBSTARTED");  // the start is not confirmed: one more start
  // Check type 6 is stream mode. On an idle printer the chain has no STOPJOB, and because
  // JOBSTARTED is withheld, STARTJOB is sent a second time.
  TJob job = PrintJob(Settings(6) + Socket("SELECTJOB", "Line2") + "Y");
  EXPECT_TRUE(job.outcome.bResult);
  EXPECT_EQ((Names{"SUBSCRIBE JOBSET", "SETJOB", "STARTJOB", "SUBSCRIBE JOBSTARTED", "STARTJOB"}),
            printer.CommandNames());
  EXPECT_EQ("Line2.job", printer.RunningJob());
}

TEST_F(ReaJetPrinter, APrinterErrorFailsSelectJobAndShowsInTheNextReport) {
  // SETJOB answers with domain 102, code 14. The chain stops there with no STARTJOB, the write
  // fails, and only the byte before the command reaches the printer.
  printer.FailCommand("SETJOB", {102, 14, "Job does not exist"});
  TJob job = PrintJob("X" + Socket("SELECTJOB", "Missing") + "Y");
  EXPECT_FALSE(job.outcome.bResult);
  const Names vecNames = printer.CommandNames();
  ASSERT_LE(2u, vecNames.size());
  EXPECT_EQ((Names{"SUBSCRIBE JOBSET", "SETJOB"}), Names(vecNames.begin(), vecNames.begin() + 2));
  EXPECT_EQ(vecNames.end(), std::find(vecNames.begin(), vecNames.end(), "STARTJOB"));  // nothing started
  EXPECT_EQ("X", printer.PrintData());
  EXPECT_TRUE(Contains(JobTexts(job.dwJobId), L"Error - Job does not exist"));
  JsonDocument report = Report();
  // The failure is kept and shows in the next report as REAJET_JobDoesNotExist.
  EXPECT_EQ(L"REAJET_JobDoesNotExist;", StatusTexts(report));
  // The printer answered the poll: it is offline with the job's error, not out of reach.
  EXPECT_EQ(L"offline", std::wstring(report[L"operationState"].GetString()));
}

TEST_F(ReaJetPrinter, InStreamModeAPrinterErrorDoesNotStopTheJob) {
  // In stream mode the same SETJOB failure is passed over: the chain goes on to STARTJOB and all
  // of the job's data reaches the printer.
  printer.FailCommand("SETJOB", {102, 14, "Job does not exist"});
  TJob job = PrintJob(Settings(6) + "X" + Socket("SELECTJOB", "Missing") + "Y");
  EXPECT_TRUE(job.outcome.bResult);
  EXPECT_EQ("XY", printer.PrintData());
  EXPECT_EQ((Names{"SUBSCRIBE JOBSET", "SETJOB", "STARTJOB", "SUBSCRIBE JOBSTARTED", "STARTJOB"}),
            printer.CommandNames());
}

TEST_F(ReaJetPrinter, ASecondSocketCommandOfTheDocumentSkipsTheHandshake) {
  TJob job = PrintJob(Socket("SELECTJOB", "Line1") + "X" + Socket("SELECTJOB", "Line2") + "Y");
  EXPECT_TRUE(job.outcome.bResult);
  // The second socket command in the same document uses the session opened by the first.
  EXPECT_EQ(1, printer.Handshakes());
  EXPECT_EQ("Line2.job", printer.RunningJob());
  // The next document shakes hands again.
  PrintJob(Socket("SETLABELCONTENT", "<Entry/>") + "Z");
  EXPECT_EQ(2, printer.Handshakes());
}

// The spooler gives up on a job in the middle of its socket command's chain: the chain goes with
// the job. The status report after it polls the printer and selects no job, and the next document
// shakes hands and carries out its own command from the start.
TEST_F(ReaJetPrinter, ASocketCommandCutShortGoesWithItsJob) {
  printer.SetJob("Old.job", 7, true);
  const std::string strJob = "X" + Socket("SELECTJOB", "Line1") + "Y";
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, QueueJob(), L"Labels"));
  // The fourth argument stops the spooler before all of strJob is taken, which the check on
  // cbTaken confirms.
  EXPECT_LT(spooler.Write(hPort, strJob, 65536, 1).cbTaken, strJob.size());
  spooler.EndDoc(hPort);
  EXPECT_EQ(Names{}, printer.CommandNames());  // no further than the handshake

  Report();
  // The report runs only its own poll commands; nothing of the cut-short SELECTJOB is carried into
  // it, and the old job keeps running.
  EXPECT_EQ((Names{"GETDEVICEINFO", "GETPRODUCTIONDATA"}), printer.CommandNames());
  EXPECT_EQ("Old.job", printer.RunningJob());

  const int nHandshakes = printer.Handshakes();
  EXPECT_TRUE(PrintJob(strJob).outcome.bResult);
  EXPECT_EQ(nHandshakes + 1, printer.Handshakes());
  // In the printer's log, the new document's commands come after the report's two: the whole
  // replacing chain from its start.
  Names vecSelect = {"GETDEVICEINFO", "GETPRODUCTIONDATA"};
  vecSelect.insert(vecSelect.end(), SELECTJOB_REPLACING.begin(), SELECTJOB_REPLACING.end());
  EXPECT_EQ(vecSelect, printer.CommandNames());
  EXPECT_EQ("Line1.job", printer.RunningJob());
}

TEST_F(ReaJetPrinter, WithJobTrackingTheDocumentsLastRecordHasJobState9) {
  namespace fs = std::filesystem;
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  // The process id in the folder name keeps this folder apart from those of other test processes.
  const std::string strFolder = std::string(szTemp) + "reajet-records-" + std::to_string(GetCurrentProcessId());
  fs::remove_all(strFolder);  // what a stopped process of the same id left
  fs::create_directories(strFolder);
  // Check type 3 with a status folder turns on job tracking. Each record file written there begins
  // with a TJobStatusRecordHeader.
  PrintJob(Settings(3, strFolder) + "ABC");
  std::vector<std::pair<fs::file_time_type, WORD>> vecRecords;
  for (const auto& entry : fs::directory_iterator(strFolder)) {
    TJobStatusRecordHeader header{};
    FILE* pFile = _wfopen(entry.path().c_str(), L"rb");
    ASSERT_NE(nullptr, pFile);
    // Only the header is read, since its wJobState is all the test compares.
    fread(&header, 1, sizeof(header), pFile);
    fclose(pFile);
    vecRecords.push_back({entry.last_write_time(), header.wJobState});
  }
  fs::remove_all(strFolder);
  // Files are ordered by write time, and the stable sort keeps files of equal time in the order
  // the directory listed them.
  std::stable_sort(vecRecords.begin(), vecRecords.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<WORD> vecStates;
  for (const auto& record : vecRecords) vecStates.push_back(record.second);
  EXPECT_EQ((std::vector<WORD>{JOB_STARTED, JOB_SENT, JOB_DOCUMENT_END}), vecStates);
}

}  // namespace
