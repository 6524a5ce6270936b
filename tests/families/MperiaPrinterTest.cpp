// An Mperia controller (simulated) behind the real DLL: the status block and report from the six
// queries, the check of each message of a job, and the document the job goes on in after its
// settings record.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "MperiaPrinter.h"
#include "PrintJobFixture.h"

namespace {

using namespace DriverRecords;

const char MESSAGE_1[] = "<request>\r\n  <loadMessage name='Label7'/>\r\n</request>\r\n";
const char MESSAGE_2[] = "<request>\r\n  <loadMessage name='Label8'/>\r\n</request>\r\n";
// Failed jobs are dropped one second after their failure.
const wchar_t FAILED_JOB_HANDLING[] =
    L"<PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler><PI_FailedJobTimeout>1</PI_FailedJobTimeout>";

class MperiaPrinter : public CPrintJobFixture<CMperiaPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(55);
  }

  void SetInfo(const std::wstring& strSettings) {
    spooler.Registry().SetString(CInMemoryRegistry::PrinterDriverDataKey(PRINTER), L"Info",
                                 L"<PrinterData>" + strSettings + L"</PrinterData>");
  }

  // A settings record the monitor stores (byte 6 below 255).
  static std::string Settings(WORD wMode, WORD wFlags, const std::wstring& strInstallation = L"") {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wMode = wMode;
    settings.wFlags = wFlags;
    settings.strInstallationName = strInstallation;
    return SettingsRecord(settings);
  }

  // A whole job, offered again as the spooler does until it is all taken (at most 30 offers). Like
  // the spooler, it offers again a while after a failed write: a rejected job's writes fail at once,
  // and only the failed-job handling's time-out lets the monitor take the rest.
  DWORD PrintAll(const std::string& strJob) {
    const DWORD dwJobId = QueueJob();
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    size_t nTaken = 0;
    for (int i = 0; i < 30 && nTaken < strJob.size(); ++i) {
      const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob.substr(nTaken));
      nTaken += outcome.cbTaken;
      if (!outcome.bResult) Sleep(100);
    }
    EXPECT_EQ(strJob.size(), nTaken);
    EXPECT_TRUE(spooler.EndDoc(hPort));
    return dwJobId;
  }

  std::vector<std::string> Commands() const {
    std::vector<std::string> vecCommands;
    for (const auto& request : printer.Requests()) vecCommands.push_back(request.strCommand);
    return vecCommands;
  }
};

TEST_F(MperiaPrinter, TheStatusBlockRunsTheSixQueriesForTheInstallationOfTheInfoValue) {
  SetInfo(L"<PI_InstallationName>Line 7</PI_InstallationName>");
  printer.SetConditions({"inkLow", "crtMissing"});
  printer.SetInkLevels({{"0.5"}, {"0.29", "1.5"}});
  const TPrinterStatus status = Block();

  EXPECT_EQ(std::vector<std::string>(
                {"getInstStatus", "getInkLevels", "getSelected", "getPrintCount", "getPrintCount", "version"}),
            Commands());
  for (const auto& request : printer.Requests()) EXPECT_EQ("Line 7", request.strInstallation) << request.strText;
  EXPECT_FALSE(printer.Requests()[3].strMessage.has_value());
  EXPECT_EQ("Line 7\\Carton", printer.Requests()[4].strMessage.value_or("(none)"));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n  <getInstStatus instName='Line 7'/>\n</request>\n",
            printer.Requests()[0].strText);

  EXPECT_EQ(14, status.nStatusCode);  // the missing cartridge, an error, comes first
  EXPECT_EQ(std::vector<SHORT>({14, 1, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 3));
  EXPECT_EQ(std::vector<WORD>({0, 0, 0, 0, 0, 0, 0, 29}), std::vector<WORD>(status.awLevels, status.awLevels + 8));
  EXPECT_STREQ("Carton", status.szJobName);
}

TEST_F(MperiaPrinter, TheReportHasTheEntriesCountersAndFirmware) {
  printer.SetConditions({"dodCleaner"});
  CSpoolerStandIn::TDataAnswer answer =
      spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + FULL_STATUS, 1 << 16);
  ASSERT_TRUE(answer.bResult);
  JsonDocument report;
  report.Parse(std::wstring(reinterpret_cast<const wchar_t*>(answer.strOutput.c_str())).c_str());
  ASSERT_TRUE(report.IsObject());
  EXPECT_EQ(L"busy", MemberText(report, L"operationState"));
  ASSERT_EQ(1u, report[L"deviceStatus"].Size());
  EXPECT_EQ(L"Cleaning", MemberText(report[L"deviceStatus"][0], L"internalId"));
  std::vector<std::wstring> vecParameters;
  for (const auto& parameter : report[L"deviceParameters"].GetArray())
    vecParameters.push_back(MemberText(parameter, L"internalId") + L"=" +
                            (parameter[L"value"].IsString() ? parameter[L"value"].GetString()
                                                            : std::to_wstring(parameter[L"value"].GetInt64())));
  EXPECT_EQ(std::vector<std::wstring>(
                {L"CurrentJob=Carton", L"TotalPrintCount=12345", L"BatchPrintCount=678", L"FirmwareVersion=2.4.1"}),
            vecParameters);
}

TEST_F(MperiaPrinter, RequestsNameProductLine1WithoutAnInstallationAndEscapeWhatTheyName) {
  printer.SetSelected("Folder\\It's <new>");
  Block();
  ASSERT_EQ(6u, printer.Requests().size());
  EXPECT_EQ("ProductLine1", printer.Requests()[0].strInstallation);
  EXPECT_EQ("ProductLine1\\It's <new>", printer.Requests()[4].strMessage.value_or("(none)"));
  EXPECT_NE(std::string::npos, printer.Requests()[4].strText.find("msg='ProductLine1\\It&apos;s &lt;new&gt;'"));

  CMperiaPrinter other;
  SetInfo(L"<PI_InstallationName>A&amp;B 'Line'</PI_InstallationName>");
  HANDLE hOther = spooler.OpenPort(L"IP_10.0.0.9", PRINTER, other);
  ASSERT_NE(nullptr, hOther);
  spooler.GetPrinterData(hOther, L"QVMGetStatus", sizeof(TPrinterStatus));
  spooler.ClosePort(hOther);
  ASSERT_FALSE(other.Requests().empty());  // any port is asked
  EXPECT_EQ("A&B 'Line'", other.Requests()[0].strInstallation);
  EXPECT_NE(std::string::npos, other.Requests()[0].strText.find("instName='A&amp;B &apos;Line&apos;'"));
}

TEST_F(MperiaPrinter, EachMessageIsCheckedByTheModeAndFlagsOfTheSettingsRecord) {
  SetInfo(FAILED_JOB_HANDLING);
  const struct {
    WORD wMode, wFlags;
    std::optional<std::string> strImport, strSelect;
    const wchar_t* pszError;  // null: accepted
  } cases[] = {
      {1, 0, "1", "1", nullptr},
      {1, 0, "1", "0", L"Error - Message cannot be selected"},
      {1, 0, "0", "1", L"Error - Incorrect message"},
      {0, 2, std::nullopt, "1", nullptr},  // no import test
      {0, 2, "1", "0", L"Error - Message cannot be selected"},
      {0, 0, "0x1", "0", nullptr},  // no selection test; the count may be hexadecimal
      {0, 0, std::nullopt, "1", L"Error - Incorrect message"},
      {1, 2, "0", "0", nullptr},  // no evaluation at all
      {2, 2, "1", std::nullopt, L"Error - Message cannot be selected"},
  };
  for (const auto& c : cases) {
    const std::string strCase = std::to_string(c.wMode) + "/" + std::to_string(c.wFlags) + " " +
                                c.strImport.value_or("-") + " " + c.strSelect.value_or("-");
    printer.SetMessageVerdict(c.strImport, c.strSelect);
    const int nMessagesBefore = printer.Requests("message");
    const DWORD dwJobId = PrintAll(Settings(c.wMode, c.wFlags) + MESSAGE_1 + MESSAGE_2);
    const TModelJob job = spooler.Model().GetJob(PRINTER, dwJobId);
    const bool bSent = std::find(job.vecCommands.begin(), job.vecCommands.end(), DWORD(JOB_CONTROL_SENT_TO_PRINTER)) !=
                       job.vecCommands.end();
    if (!c.pszError) {
      EXPECT_EQ(nMessagesBefore + 2, printer.Requests("message")) << strCase;
      EXPECT_TRUE(bSent) << strCase;
      continue;
    }
    // Nothing behind the rejected message reaches the controller, and the job is not reported sent.
    EXPECT_EQ(nMessagesBefore + 1, printer.Requests("message")) << strCase;
    EXPECT_FALSE(bSent) << strCase;
    EXPECT_NE(job.vecStatusTexts.end(), std::find(job.vecStatusTexts.begin(), job.vecStatusTexts.end(), c.pszError))
        << strCase;
  }
}

// The check of a rejected message is offered again with each later write of the job: every one
// fails, saying why, whatever error the spooler's thread carried into it.
TEST_F(MperiaPrinter, ARejectedMessageFailsEveryLaterWriteOfItsJobWithAWriteFault) {
  printer.SetMessageVerdict("0", "1");
  spooler.CarryErrorIntoWrites(ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(StartJob());
  const std::string strJob = std::string(MESSAGE_1) + MESSAGE_2;
  size_t cbTaken = 0;
  for (int nWrite = 0; nWrite < 4; ++nWrite) {
    const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob.substr(cbTaken));
    EXPECT_FALSE(outcome.bResult) << nWrite;
    EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError) << nWrite;
    cbTaken += outcome.cbTaken;
  }
  EXPECT_TRUE(spooler.EndDoc(hPort));
}

// A rejected message drops the rest of its own job only: the status application's pass-through
// after the job reaches the controller.
TEST_F(MperiaPrinter, APassThroughAfterARejectedJobReachesTheController) {
  SetInfo(FAILED_JOB_HANDLING);
  printer.SetMessageVerdict("0", "1");
  ASSERT_TRUE(StartJob());
  EXPECT_FALSE(spooler.Write(hPort, std::string(MESSAGE_1) + MESSAGE_2).bResult);
  spooler.EndDoc(hPort);

  const std::wstring strRequest = L"<request>\r\n  <getInstStatus instName='Line'/>\r\n</request>\r\n";
  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMPassThroughPort" + strRequest, 64).bResult);
  EXPECT_EQ(L"SettingsDoc", printer.Documents().back().strName);
  EXPECT_EQ(std::string(strRequest.begin(), strRequest.end()), printer.Documents().back().strData);
  EXPECT_EQ(1, printer.Requests("getInstStatus"));
}

TEST_F(MperiaPrinter, ASettingsRecordAfterSomeDataReopensTheDocumentForTheRecordsInstallation) {
  const DWORD dwJobId = PrintAll(MESSAGE_1 + Settings(1, 0, L"Line 9") + MESSAGE_2);
  const std::vector<std::string> vecCommands = Commands();
  ASSERT_GE(vecCommands.size(), 3u);
  EXPECT_EQ(std::vector<std::string>({"message", "getInstStatus", "message"}),
            std::vector<std::string>(vecCommands.begin(), vecCommands.begin() + 3));
  EXPECT_EQ("Line 9", printer.Requests()[1].strInstallation);

  const std::vector<CSimulatedPrinter::TDocument> vecDocuments = printer.Documents();
  ASSERT_GE(vecDocuments.size(), 2u);
  EXPECT_EQ(L"Labels", vecDocuments[0].strName);
  EXPECT_TRUE(vecDocuments[0].bEnded);
  EXPECT_EQ(std::string(MESSAGE_1) + printer.Requests()[1].strText, vecDocuments[0].strData);
  EXPECT_EQ(L"jobName", vecDocuments[1].strName);
  EXPECT_EQ(dwJobId, vecDocuments[1].dwJobId);
  EXPECT_EQ(0u, vecDocuments[1].strData.find(MESSAGE_2));
  for (const auto& document : vecDocuments) EXPECT_TRUE(document.bEnded);
}

// The controller on a network port, whose empty read waits a whole read time-out.
class MperiaNetworkPrinter : public MperiaPrinter {
protected:
  void SetUp() override {
    MperiaPrinter::SetUp();
    UseLanguage(88);
    UseNetworkPort();
  }
};

// The verdict was read whole: the spooler's later offers of the job and the job's end fail or end
// it as ever without reading for another reply (each read would wait a whole read time-out), and
// the next job's message is checked as ever.
TEST_F(MperiaNetworkPrinter, ARejectedJobsLaterOffersAndItsEndReadNothing) {
  const struct {
    const char* pszWhat;
    void (*pfnScript)(CMperiaPrinter&);
    const wchar_t* pszText;
  } cases[] = {
      {"a rejected import", [](CMperiaPrinter& controller) { controller.SetMessageVerdict("0", "1"); },
       L"Error - Incorrect message"},
      // A verdict of good, then a closing tag that breaks the document.
      {"a reply that is no XML",
       [](CMperiaPrinter& controller) {
         controller.SetRawAnswer("message", CSimulatedPrinter::Whole("<response><import messages='1'/><select "
                                                                     "ok='1'/></response><x></response>"));
       },
       L"Error - Incorrect message"},
  };
  const std::string strGoodVerdict = "<response><import messages='1'/><select ok='1'/></response>";
  const std::string strJob = std::string(MESSAGE_1) + MESSAGE_2;
  for (const auto& c : cases) {
    c.pfnScript(printer);
    const int nMessagesBefore = printer.Requests("message");
    const DWORD dwJobId = QueueJob();
    ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels")) << c.pszWhat;
    const CSpoolerStandIn::TWriteOutcome rejected = spooler.Write(hPort, strJob);
    EXPECT_FALSE(rejected.bResult) << c.pszWhat;
    EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), rejected.dwError) << c.pszWhat;

    const TPortCost cost = PortCostOf([&] {
      for (int nOffer = 0; nOffer < 3; ++nOffer) {
        const CSpoolerStandIn::TWriteOutcome later = spooler.Write(hPort, strJob.substr(rejected.cbTaken));
        EXPECT_FALSE(later.bResult) << c.pszWhat << ", offer " << nOffer;
        EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), later.dwError) << c.pszWhat << ", offer " << nOffer;
      }
      EXPECT_TRUE(spooler.EndDoc(hPort)) << c.pszWhat;
    });
    EXPECT_EQ(0, cost.nReads) << c.pszWhat;
    EXPECT_LT(cost.ullTookMs, 3000u) << c.pszWhat << ": a later offer or the job's end waited a read time-out";
    EXPECT_EQ(nMessagesBefore + 1, printer.Requests("message")) << c.pszWhat;
    EXPECT_EQ(c.pszText, LastJobText(dwJobId)) << c.pszWhat;
    EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER)) << c.pszWhat;

    printer.SetRawAnswer("message", CSimulatedPrinter::Whole(strGoodVerdict));
    const DWORD dwNextJobId = PrintAll(strJob);
    EXPECT_EQ(nMessagesBefore + 3, printer.Requests("message")) << c.pszWhat;
    EXPECT_TRUE(Commanded(dwNextJobId, JOB_CONTROL_SENT_TO_PRINTER)) << c.pszWhat;
  }
}

}  // namespace
