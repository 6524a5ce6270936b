// A Diagraph OPC UA printer (simulated) behind the real DLL: the status block and report from its
// queries, the job-time query the driver can turn off, and job data that reaches the printer as
// whole XML commands until a write fails. Expiry dates are local dates: the time zone is pinned.

#include "DiagraphPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"

#include <cstdlib>
#include <ctime>

namespace {

using namespace DriverRecords;

// Two whole XML commands, each ended by a line feed. The job tests send them together and count
// one printer write for each.
const char FILE_TRANSFER[] = "<FileTransfer Name='carton.lbl'>PGxhYmVsPjwvbGFiZWw+</FileTransfer>\n";
const char PRINT[] = "<Print Copies='2'></Print>\n";
// The plain status request. Unlike FULL_STATUS, it makes no configuration request.
const wchar_t STATUS_REQUEST[] = LR"({"version":1,"responseType":"status","clearCacheTimeout":0})";

// A parameter's value as text: a string as it is, and anything else read as a 64-bit integer and
// written in decimal.
std::wstring ValueText(const JsonDocument::ValueType& parameter) {
  const auto& value = parameter[L"value"];
  return value.IsString() ? value.GetString() : std::to_wstring(value.GetInt64());
}

// The process's time zone for as long as the object lives.
class CTimeZone {
public:
  // Saves the current TZ, if one is set, so the destructor can put it back. _tzset makes the C
  // runtime read TZ again; without it, local-time conversions would keep the old zone.
  explicit CTimeZone(const char* pszZone) {
    if (const char* pszOld = getenv("TZ")) m_strOld = pszOld;
    _putenv_s("TZ", pszZone);
    _tzset();
  }
  ~CTimeZone() {
    _putenv_s("TZ", m_strOld.c_str());
    _tzset();
  }
  // Copying is deleted so that only one object restores the saved zone.
  CTimeZone(const CTimeZone&) = delete;
  CTimeZone& operator=(const CTimeZone&) = delete;

private:
  std::string m_strOld;
};

class DiagraphPrinter : public CPrintJobFixture<CDiagraphPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(94);
    // Two cartridges of eight report, the second without a level.
    printer.SetHeads({{"40", "1798761600"}, {std::nullopt, "86400"}, {"75", std::nullopt}});
    printer.SetConditions({{"Warning", "3", "Ink low"},
                           {"Warning", "3", "Ink low"},
                           {"Error", "0x0B", "Ink out"},
                           {"Error", "5", "Ink out"},
                           {"Warning", "3", "Ink low"}});
    printer.SetState("Idle");
  }

  // Sends the request after the QVMGetJSON prefix with a 64 KiB buffer. The answer's bytes hold a
  // wide, null-terminated string, which is reinterpreted and parsed as JSON.
  JsonDocument Report(const wchar_t* pszRequest) {
    CSpoolerStandIn::TDataAnswer answer =
        spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + pszRequest, 1 << 16);
    EXPECT_TRUE(answer.bResult);
    JsonDocument document;
    document.Parse(std::wstring(reinterpret_cast<const wchar_t*>(answer.strOutput.c_str())).c_str());
    EXPECT_TRUE(document.IsObject());
    return document;
  }

  // A settings record with tracking version 2 and the given flags, followed by the job data. As
  // the job-time test shows, flags 2 turn the job-time status query off.
  static std::string Job(WORD wFlags, const std::string& strData) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wFlags = wFlags;
    return SettingsRecord(settings) + strData;
  }

  // Whether the spooler model recorded JOB_CONTROL_SENT_TO_PRINTER for the job.
  bool MarkedSent(DWORD dwJobId) { return Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER); }
  // Failed jobs are deleted one second after their failure.
  void DeleteFailedJobsAfterASecond() {
    // The setting is stored as PrinterData XML in the Info value under the printer's driver data
    // key.
    spooler.Registry().SetString(CInMemoryRegistry::PrinterDriverDataKey(PRINTER), L"Info",
                                 L"<PrinterData><PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler>"
                                 L"<PI_FailedJobTimeout>1</PI_FailedJobTimeout></PrinterData>");
  }
};

// Idle reads as online, code 0, and status is requested before consumables. The conditions 3, 3,
// 0x0B, 5, 3 leave the numbers 3, 11, 3: adjacent repeats merge, and the Error with ID 5 adds
// none. A level is stored as 10000 plus the percentage, so 40 gives 10040. A head without a level,
// or a slot with no head, gives 10101.
TEST_F(DiagraphPrinter, TheStatusBlockHasTheStateTheEntriesAndEightLevels) {
  const TPrinterStatus status = Block();
  EXPECT_EQ(std::vector<std::string>({"GetStatusInformation", "GetPrintheadConsumeables"}), printer.RequestOrder());
  EXPECT_EQ(0, status.nStatusCode);  // online
  EXPECT_EQ(std::vector<SHORT>({3, 11, 3, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 4));
  EXPECT_EQ(std::vector<WORD>({10040, 10101, 10075, 10101, 10101, 10101, 10101, 10101}),
            std::vector<WORD>(status.awLevels, status.awLevels + 8));
  EXPECT_STREQ("Carton", status.szJobName);
}

// Under UTC the expiry 1798761600 reads 2027-1-1 and 86400 reads 1970-1-2, with no leading zeros.
// Unlike the block, the report lists each condition once. Only the full request asks for the
// configuration, and so for the firmware.
TEST_F(DiagraphPrinter, TheReportHasTheLevelsAndLocalExpiryDatesAndTheFirmwareForStatus3Only) {
  CTimeZone utc("UTC0");
  JsonDocument report = Report(FULL_STATUS);
  EXPECT_EQ(std::vector<std::string>({"GetStatusInformation", "GetPrintheadConsumeables", "GetPrinterConfiguration"}),
            printer.RequestOrder());
  EXPECT_EQ(L"online", MemberText(report, L"operationState"));
  std::vector<std::wstring> vecStatuses;
  for (const auto& entry : report[L"deviceStatus"].GetArray()) vecStatuses.push_back(MemberText(entry, L"internalId"));
  EXPECT_EQ(std::vector<std::wstring>({L"InkLow", L"OutOfInk"}), vecStatuses);  // each condition once
  std::vector<std::wstring> vecConsumables;
  for (const auto& consumable : report[L"deviceConsumables"].GetArray())
    for (const auto& parameter : consumable[L"consumableParameters"].GetArray())
      vecConsumables.push_back(MemberText(consumable, L"internalId") + L"." + MemberText(parameter, L"internalId") + L"=" +
                               ValueText(parameter));
  EXPECT_EQ(std::vector<std::wstring>({L"Cartridge1.Level=40", L"Cartridge1.ExpiryDate=2027-1-1",
                                       L"Cartridge2.ExpiryDate=1970-1-2", L"Cartridge3.Level=75"}),
            vecConsumables);
  std::vector<std::wstring> vecParameters;
  for (const auto& parameter : report[L"deviceParameters"].GetArray())
    vecParameters.push_back(MemberText(parameter, L"internalId") + L"=" + ValueText(parameter));
  EXPECT_EQ(std::vector<std::wstring>({L"CurrentJob=Carton", L"TotalProductCount=420", L"FirmwareVersion=5.1.7"}),
            vecParameters);

  // A day earlier west of Greenwich; and no firmware for the plain status request.
  CTimeZone eastern("EST5");
  // eastern is destroyed first and restores UTC0; then utc restores the zone saved before the
  // test.
  JsonDocument plain = Report(STATUS_REQUEST);
  // There is still only one configuration request in all, because the plain request adds none.
  EXPECT_EQ(1, printer.Requests("GetPrinterConfiguration"));
  std::wstring strFirstDate;
  for (const auto& consumable : plain[L"deviceConsumables"].GetArray())
    for (const auto& parameter : consumable[L"consumableParameters"].GetArray())
      if (strFirstDate.empty() && MemberText(parameter, L"internalId") == L"ExpiryDate") strFirstDate = ValueText(parameter);
  // The instant that is 2027-1-1 in UTC still falls on 2026-12-31 five hours west.
  EXPECT_EQ(L"2026-12-31", strFirstDate);
  for (const auto& parameter : plain[L"deviceParameters"].GetArray())
    EXPECT_NE(L"FirmwareVersion", MemberText(parameter, L"internalId"));
}

TEST_F(DiagraphPrinter, AJobAsksForTheStatusUnlessTheDriverTurnedItOff) {
  const DWORD dwQuiet = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwQuiet, L"Labels"));
  // Flags 2 in the settings record keep the job from asking for status, and the data reaches the
  // printer byte for byte.
  EXPECT_TRUE(spooler.Write(hPort, Job(2, PRINT)).bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ(0, printer.Requests("GetStatusInformation"));
  EXPECT_EQ(PRINT, printer.Documents().at(0).strData);
  EXPECT_TRUE(MarkedSent(dwQuiet));

  // State and conditions are replaced so that the status this job asks for carries no error entry.
  printer.SetState("Printing");
  printer.SetConditions({});
  Print(Job(0, PRINT), 65536);
  EXPECT_GE(printer.Requests("GetStatusInformation"), 1);
  EXPECT_EQ(0, printer.Requests("GetPrintheadConsumeables"));  // the job-time poll asks for the status only
}

// The two commands go out one per write, and each status request the job makes adds one write.
// That is why the count is taken relative to the start.
TEST_F(DiagraphPrinter, EachXmlCommandReachesThePrinterWhole) {
  printer.SetState("Printing");
  printer.SetConditions({});
  const int nWritesBefore = printer.WriteCount();
  Print(std::string(FILE_TRANSFER) + PRINT, 65536);
  const std::string strData = printer.Documents().at(0).strData;
  EXPECT_EQ(0u, strData.find(std::string(FILE_TRANSFER) + PRINT));
  // One write for each command, and one for each status request of the end of the job.
  EXPECT_EQ(2 + printer.Requests("GetStatusInformation"), printer.WriteCount() - nWritesBefore);
}

TEST_F(DiagraphPrinter, AFailedWriteEndsTheJobAndTheNextDocumentIsClean) {
  // With failed jobs set to be deleted, one failed write ends the job. The retry from cbTaken
  // fails too and writes nothing, the job gets the Incorrect command data text and a delete
  // command, and it is never marked sent. The next job on the same port then prints with no Error
  // text.
  DeleteFailedJobsAfterASecond();
  const DWORD dwFailed = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwFailed, L"Labels"));
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const std::string strJob = std::string(FILE_TRANSFER) + PRINT;
  CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strJob);
  EXPECT_FALSE(first.bResult);
  const int nWrites = printer.WriteCount();
  CSpoolerStandIn::TWriteOutcome again = spooler.Write(hPort, strJob.substr(first.cbTaken));
  EXPECT_FALSE(again.bResult);
  spooler.EndDoc(hPort);
  EXPECT_EQ(nWrites, printer.WriteCount());  // nothing more was written
  EXPECT_EQ("", printer.Received());
  const TModelJob failed = spooler.Model().GetJob(PRINTER, dwFailed);
  EXPECT_NE(failed.vecStatusTexts.end(),
            std::find(failed.vecStatusTexts.begin(), failed.vecStatusTexts.end(), L"Error - Incorrect command data"));
  EXPECT_FALSE(MarkedSent(dwFailed));
  EXPECT_NE(failed.vecCommands.end(),
            std::find(failed.vecCommands.begin(), failed.vecCommands.end(), DWORD(JOB_CONTROL_DELETE)));

  printer.SetState("Printing");
  printer.SetConditions({});
  const DWORD dwNext = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwNext, L"Labels"));
  EXPECT_TRUE(spooler.Write(hPort, strJob).bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ(0u, printer.Documents().back().strData.find(strJob));
  EXPECT_TRUE(MarkedSent(dwNext));
  for (const std::wstring& strText : spooler.Model().GetJob(PRINTER, dwNext).vecStatusTexts)
    EXPECT_EQ(std::wstring::npos, strText.find(L"Error")) << strText;
}

// A failed write stops its own job only: the status application's pass-through after the job goes
// out whole.
TEST_F(DiagraphPrinter, APassThroughAfterAJobWhoseWriteFailedGoesOut) {
  // The failed job is set up first, so the pass-through is the first request after it.
  DeleteFailedJobsAfterASecond();
  ASSERT_TRUE(StartJob());
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  EXPECT_FALSE(spooler.Write(hPort, PRINT).bResult);
  spooler.EndDoc(hPort);

  // The pass-through goes through GetPrinterData with a 64-byte output buffer. Its answer must not
  // contain QVMFailed, and its data arrives as a document of its own, named SettingsDoc.
  const CSpoolerStandIn::TDataAnswer pass = spooler.GetPrinterData(hPort, L"QVMPassThroughPort<Print></Print>\n", 64);
  EXPECT_TRUE(pass.bResult);
  EXPECT_EQ(std::string::npos, pass.strOutput.find("QVMFailed")) << pass.strOutput;
  EXPECT_EQ(L"SettingsDoc", printer.Documents().back().strName);
  EXPECT_EQ("<Print></Print>\n", printer.Documents().back().strData);
}

}  // namespace
