// DCP printers through the real DLL: a simulated printer answering XML envelopes (DCP, DCPLCIJ) or
// JSON-RPC objects (DCPL) on "USB001".

#include "DCPPrinter.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Puts a zero byte after each character: UTF-16 little-endian for ASCII text, so "\r\n" becomes 4
// bytes.
std::string Utf16(const std::string& strText) {
  std::string strBytes;
  for (char c : strText) strBytes += std::string{c, '\0'};
  return strBytes;
}

// A job-stream command of the XML dialect, as the driver puts it into the job.
std::string EnvelopeCommand(const std::string& strName, const std::string& strAct) {
  // The act attribute carries the given value. The envelope ends in a line end, 4 bytes once
  // widened.
  return Utf16("<Envelope><Header sender=\"QVDR\" receiver=\"Actor1\"/><Body><" + strName + " act=\"" + strAct +
               "\"/></Body></Envelope>\r\n");
}

// params is placed raw inside the brackets, so callers pass JSON values that are already quoted.
std::string JsonCommand(const std::string& strId, const std::string& strMethod, const std::string& strParams) {
  return "{\"id\": \"" + strId + "\", \"jsonrpc\": \"2.0\", \"method\": \"" + strMethod + "\", \"params\": [" +
         strParams + "]}";
}

class DCPPrinter : public CPrintJobFixture<CDCPPrinter> {
protected:
  std::wstring Report() {
    // Asks the port for the full JSON report with a 64 KiB buffer and reads the answer as a wide
    // string.
    CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + FULL_STATUS, 1 << 16);
    EXPECT_TRUE(answer.bResult);
    return reinterpret_cast<const wchar_t*>(answer.strOutput.c_str());
  }
  std::vector<std::wstring> JobTexts(DWORD dwJobId) { return spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts; }
  // True when the job received the sent-to-printer control.
  bool MarkedSent(DWORD dwJobId) { return Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER); }
  // A job of its own: started, written, ended.
  CSpoolerStandIn::TWriteOutcome Job(DWORD dwJobId, const std::string& strData, int nMaxEmptyOffers = 1000) {
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    // A small nMaxEmptyOffers, as the unanswered-command tests pass, lets the write stop while a
    // command is still awaited.
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strData, 65536, nMaxEmptyOffers);
    // EndDoc runs whatever the write returned, so a failed job still closes.
    spooler.EndDoc(hPort);
    return outcome;
  }
};

TEST_F(DCPPrinter, EventsBeforeThePingsAnswerBecomeTheBlocksCodes) {
  UseLanguage(21);
  // Four events, including a duplicate, a head-prefixed one and a warning, are expected to yield
  // two codes, with slot 2 left at 0.
  printer.SetEvents({"FLT_DOOR_OPEN", "FLT_DOOR_OPEN", "PH1FLT_DOOR_OPEN", "WRN_DOOR_OPEN"});
  printer.SetPackMLState(6);
  printer.SetJobName("CARTONS-7");
  printer.SetSupplies({{"suppliesUpdateRibbonRemainingPercentage", 57}});
  const TPrinterStatus status = Block();
  EXPECT_EQ(914, status.anNativeCodes[0]);
  EXPECT_EQ(931, status.anNativeCodes[1]);
  EXPECT_EQ(0, status.anNativeCodes[2]);
  EXPECT_EQ(-3, status.nStatusCode);  // printing
  EXPECT_STREQ("CARTONS-7", status.szJobName);
  // Slot 7 takes the ribbon percentage as 10000 + 57.
  EXPECT_EQ(10057, status.awLevels[7]);
  // Slot 4 reads 10101.
  EXPECT_EQ(10101, status.awLevels[4]);
  // Events are fetched before the first Ping. The state, job and supplies follow, and a second
  // Ping closes the poll.
  EXPECT_EQ((std::vector<std::string>{"RequestActiveEvents", "Ping", "RequestPackMLStatus", "RequestCurrentJob",
                                      "RequestSuppliesUpdate", "Ping"}),
            printer.Requests());
  // The first document the printer saw is the status request.
  EXPECT_EQ(L"GetPrinterStatus", printer.Documents().at(0).strName);
}

TEST_F(DCPPrinter, TheFullStatusAddsFirmwareAfterAnEventAndTheCounts) {
  UseLanguage(21);
  printer.SetEvents({"WRN_DOOR_OPEN"});
  printer.SetFirmware("4.2.1", true);
  printer.SetCounts("1234567", "89");
  // The report must hold the firmware, both counts, the warning's key and LOT-42, and must not
  // report NotAccessible.
  const std::wstring strReport = Report();
  for (const wchar_t* pszExpected : {L"\"4.2.1\"", L"1234567", L"89", L"DCP_WRN_DOOR_OPEN", L"\"LOT-42\""})
    EXPECT_NE(std::wstring::npos, strReport.find(pszExpected)) << pszExpected;
  EXPECT_EQ(std::wstring::npos, strReport.find(L"NotAccessible"));
}

TEST_F(DCPPrinter, TheInkJetShowsInkOverTheFirstCartridgeAndNamesItsStatusDocument) {
  UseLanguage(92);
  // The first cartridge's 40 appears in none of the checked slots: CTX fills slot 7, CT2 fills
  // slot 6, and slot 5 keeps 10101.
  printer.SetSupplies({{"CT1_INK_REMAINING", 40}, {"CT2_INK_REMAINING", 30}, {"CTX_INK_REMAINING", 75}});
  printer.SetPackMLState(2);
  const TPrinterStatus status = Block();
  EXPECT_EQ(2, status.nStatusCode);  // paused
  EXPECT_EQ(10075, status.awLevels[7]);
  EXPECT_EQ(10030, status.awLevels[6]);
  EXPECT_EQ(10101, status.awLevels[5]);
  // The ink jet's status document carries a CLTO option.
  EXPECT_EQ(L"GetPrinterStatus|CLTO:1", printer.Documents().at(0).strName);
}

TEST_F(DCPPrinter, TheLaserReportsItsStartupStateJobAndFaults) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  // The second fault code has bits set above the low 32, over its 7.
  printer.SetFaults({{75063, "Interlock open"}, {(int64_t{1} << 32) + 7, "Lens dirty"}});
  printer.SetStartup("fully_started", "Execute");
  // The date fields give the report's unpadded form 2024-3-6 7:5:9.
  printer.SetSelectedJob("JOB-7", {2024, 3, 6, 7, 5, 9});
  printer.SetLaserCounts(12, 3456);
  printer.SetLaserVersion("L-3.1");
  const TPrinterStatus status = Block();
  EXPECT_EQ(-3, status.nStatusCode);
  EXPECT_EQ(5063, status.anNativeCodes[0]);
  EXPECT_EQ(3, status.anNativeCodes[1]);  // FAULTDESC_7 has no row
  EXPECT_STREQ("JOB-7", status.szJobName);
  EXPECT_EQ(10101, status.awLevels[7]);

  const std::wstring strReport = Report();
  for (const wchar_t* pszExpected :
       {L"2024-3-6 7:5:9", L"\"L-3.1\"", L"3456", L"DCP_FAULTDESC_75063", L"UnknownError"})
    EXPECT_NE(std::wstring::npos, strReport.find(pszExpected)) << pszExpected;
  // Block sends the three status requests once. The report sends them again, then the version and
  // both counts.
  EXPECT_EQ((std::vector<std::string>{"RetrieveActiveFaultsWarnings", "GetActiveStatuses", "GetSelectedJob",
                                      "RetrieveActiveFaultsWarnings", "GetActiveStatuses", "GetSelectedJob",
                                      "VersionsRequest", "RetrieveBatchPrintCount", "RetrievePrintCount"}),
            printer.Requests());
}

TEST_F(DCPPrinter, JobDocumentsCarryTheOptionsOfTheEnvelopeDialectsOnly) {
  // Only the two envelope dialects, 21 and 92, add CLTO:5 to the job document's name; the JSON
  // laser keeps the plain name.
  for (DWORD dwLanguage : {21u, 92u, 91u}) {
    UseLanguage(dwLanguage);
    printer.SetDialect(dwLanguage == 91 ? CDCPPrinter::EDialect::Json : CDCPPrinter::EDialect::Xml);
    Print("PLAIN", 65536);
    EXPECT_EQ(dwLanguage == 91 ? L"Labels" : L"Labels|CLTO:5", printer.Documents().back().strName) << dwLanguage;
  }
}

TEST_F(DCPPrinter, EnvelopeCommandsAreAnsweredAndARefusalFailsTheJob) {
  UseLanguage(21);
  const std::string strSelect = EnvelopeCommand("SelectJob", "1201");
  const std::string strUnknown = EnvelopeCommand("StartPrinting", "1202");
  const DWORD dwGood = QueueJob();
  // Both commands, the unknown StartPrinting too, go through unchanged and the job counts as sent.
  EXPECT_TRUE(Job(dwGood, strSelect + strUnknown).bResult);
  EXPECT_TRUE(MarkedSent(dwGood));
  EXPECT_EQ(strSelect + strUnknown, printer.Documents().back().strData);

  // Now the printer refuses SelectJob with that code, which gives the unsupported-command text.
  printer.FailCommand("SelectJob", "-805240815");
  const DWORD dwBad = QueueJob();
  EXPECT_FALSE(Job(dwBad, strSelect + strUnknown).bResult);
  EXPECT_EQ(L"Error - DCP command not supported", JobTexts(dwBad).back());
  EXPECT_FALSE(MarkedSent(dwBad));
  // Nothing after the refused command reaches the printer, not even the envelope's line end.
  EXPECT_EQ(strSelect.substr(0, strSelect.size() - 4), printer.Documents().back().strData);
}

TEST_F(DCPPrinter, StoreImageDataIsSentOnlyWhenAnotherJobIsSelected) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  const std::string strStore = JsonCommand("StoreImageDataResponse", "StoreImageData", "\"JOB-7\", \"iVBOR\"");
  const std::string strModify = JsonCommand("ModifySelectedJobResponse", "ModifySelectedJob", "{\"text\": \"A\"}");
  const std::string strJob = strStore + "\r\n" + strModify + "\r\n";

  // The selected job equals the store's target, JOB-7, so StoreImageData is left out and only
  // ModifySelectedJob goes out.
  printer.SetSelectedJob("JOB-7", {});
  const DWORD dwSame = QueueJob();
  EXPECT_TRUE(Job(dwSame, strJob).bResult);
  EXPECT_EQ((std::vector<std::string>{"GetSelectedJob", "ModifySelectedJob"}), printer.Requests());
  EXPECT_TRUE(MarkedSent(dwSame));
  const std::string strSent = printer.Documents().back().strData;
  EXPECT_EQ(std::string::npos, strSent.find("StoreImageData\""));
  EXPECT_NE(std::string::npos, strSent.find(strModify + "\r\n"));  // the line end between commands went too

  // With another job selected, StoreImageData goes out and ModifySelectedJob does not.
  printer.SetSelectedJob("JOB-1", {});
  const DWORD dwOther = QueueJob();
  EXPECT_TRUE(Job(dwOther, strJob).bResult);
  EXPECT_EQ((std::vector<std::string>{"GetSelectedJob", "ModifySelectedJob", "GetSelectedJob", "StoreImageData"}),
            printer.Requests());
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("ModifySelectedJob\""));
}

TEST_F(DCPPrinter, ALaserErrorNotificationBecomesTheJobText) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  // The printer answers LoadJob with an error notification whose text becomes the job's text.
  printer.RejectCommand("LoadJob", "Job file not found");
  const std::string strLoad = JsonCommand("LoadJobResponse", "LoadJob", "\"JOB-9\"");
  const std::string strStart = JsonCommand("StartResponse", "StartMarking", "1");
  const DWORD dwJobId = QueueJob();
  EXPECT_FALSE(Job(dwJobId, strLoad + "\r\n" + strStart).bResult);
  EXPECT_EQ(L"Job file not found", JobTexts(dwJobId).back());
  EXPECT_FALSE(MarkedSent(dwJobId));
  // StartMarking never reaches the printer after the failure.
  EXPECT_EQ((std::vector<std::string>{"LoadJob"}), printer.Requests());
}

TEST_F(DCPPrinter, AnNgpclCommandSendsItsPayloadOverTheNamedPort) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  // Scripts the simulator's answer to data holding ^XZ.
  printer.Answer("^XZ", CSimulatedPrinter::Whole("^XA^FO}\n"));
  const std::string strPayload = "^XA^FO50,50^FDLOT 42^FS^XZ";
  const DWORD dwJobId = QueueJob();
  // HEAD goes as ordinary job data. The command's first parameter names the port and the second is
  // the payload.
  EXPECT_TRUE(Job(dwJobId, "HEAD" + JsonCommand("QVDriver", "NGPCL Command", "\"9101\", \"" + strPayload + "\"")).bResult);
  const std::vector<CSimulatedPrinter::TDocument> vecDocuments = printer.Documents();
  ASSERT_EQ(2u, vecDocuments.size());
  // The job data document is ended before the payload opens its own document with PORT:9101.
  EXPECT_TRUE(vecDocuments[0].bEnded);
  EXPECT_EQ("HEAD", vecDocuments[0].strData);
  EXPECT_EQ(L"Labels|CLTO:1|PORT:9101", vecDocuments[1].strName);
  EXPECT_EQ(strPayload, vecDocuments[1].strData);
  EXPECT_TRUE(MarkedSent(dwJobId));
}

TEST_F(DCPPrinter, APortNumberWithFurtherOptionsIsRefused) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  const DWORD dwJobId = QueueJob();
  // A port with further options after | is refused: the job fails and only an empty document was
  // opened.
  EXPECT_FALSE(Job(dwJobId, JsonCommand("QVDriver", "NGPCL Command", "\"9100|X\", \"^XA^XZ\"")).bResult);
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_EQ("", printer.Documents()[0].strData);
  EXPECT_FALSE(MarkedSent(dwJobId));
}

TEST_F(DCPPrinter, ACommandStillAwaitedWhenItsJobEndsIsDroppedWithIt) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  // The spooler gives up on a job whose command the printer never answers.
  printer.IgnoreCommand("LoadJob");
  const DWORD dwLost = QueueJob();
  // With only two empty offers the spooler stops, and nothing of the job was taken.
  EXPECT_EQ(0u, Job(dwLost, JsonCommand("LoadJobResponse", "LoadJob", "\"JOB-9\""), 2).cbTaken);
  // The next job's command goes out and is answered on its own.
  const DWORD dwClean = QueueJob();
  EXPECT_TRUE(Job(dwClean, JsonCommand("StartResponse", "StartMarking", "1")).bResult);
  EXPECT_TRUE(MarkedSent(dwClean));
  const std::vector<std::string> vecRequests = printer.Requests();
  EXPECT_NE(vecRequests.end(), std::find(vecRequests.begin(), vecRequests.end(), "StartMarking"));
}

// A laser command that fails or is still awaited belongs to its own job: the status application's
// pass-through after the job goes out as a command of its own and is answered.
TEST_F(DCPPrinter, APassThroughAfterALaserJobWhoseCommandFailedOrWentUnansweredGoesOut) {
  UseLanguage(91);
  printer.SetDialect(CDCPPrinter::EDialect::Json);
  // Sets PI_FailedJobTimeout to 1 in the printer's driver data for both cases.
  spooler.Registry().SetString(CInMemoryRegistry::PrinterDriverDataKey(PRINTER), L"Info",
                               L"<PrinterData><PI_FailedJobTimeout>1</PI_FailedJobTimeout></PrinterData>");
  const struct {
    const char* pszWhat;
    void (*pfnScript)(CDCPPrinter&);
    int nMaxEmptyOffers;
  } cases[] = {
      {"refused", [](CDCPPrinter& dcp) { dcp.RejectCommand("LoadJob", "Job file not found"); }, 1000},
      {"never answered", [](CDCPPrinter& dcp) { dcp.IgnoreCommand("LoadJob"); }, 2},
  };
  const std::string strPass = JsonCommand("StartResponse", "StartMarking", "1");
  for (const auto& c : cases) {
    // Scripts the printer either to refuse LoadJob or never to answer it.
    c.pfnScript(printer);
    EXPECT_EQ(0u, Job(QueueJob(), JsonCommand("LoadJobResponse", "LoadJob", "\"JOB-9\""), c.nMaxEmptyOffers).cbTaken)
        << c.pszWhat;

    const CSpoolerStandIn::TDataAnswer pass =
        spooler.GetPrinterData(hPort, L"QVMPassThroughPort" + std::wstring(strPass.begin(), strPass.end()), 64);
    EXPECT_TRUE(pass.bResult) << c.pszWhat;
    // The answer holds no QVMFailed, the command went out in a SettingsDoc, and the printer saw
    // StartMarking last.
    EXPECT_EQ(std::string::npos, pass.strOutput.find("QVMFailed")) << c.pszWhat << ": " << pass.strOutput;
    EXPECT_EQ(L"SettingsDoc", printer.Documents().back().strName) << c.pszWhat;
    EXPECT_EQ(strPass, printer.Documents().back().strData) << c.pszWhat;
    EXPECT_EQ("StartMarking", printer.Requests().back()) << c.pszWhat;
  }
}

}  // namespace
