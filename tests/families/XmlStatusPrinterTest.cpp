// A printer of the XML status protocol (simulated) behind the real DLL: the status block, the
// JSON report, the job-time poll and replies that cannot be read.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "TestModeSetting.h"
#include "XmlStatusPrinter.h"

namespace {

using namespace DriverRecords;

const char DECLARATION[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Each test gets a fresh simulated XML status printer behind the real DLL, with language 100
// chosen after the base fixture's own setup.
class XmlStatusPrinter : public CPrintJobFixture<CXmlStatusPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(100);
  }

  // Fetches the JSON report by asking GetPrinterData for "QVMGetJSON" with FULL_STATUS appended,
  // allowing up to 65536 bytes; the answer's bytes are read as a wide string and parsed, and the
  // document is returned even when a check fails, so later lookups see whatever was parsed.
  JsonDocument Report() {
    CSpoolerStandIn::TDataAnswer answer =
        spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + FULL_STATUS, 1 << 16);
    EXPECT_TRUE(answer.bResult);
    JsonDocument document;
    document.Parse(std::wstring(reinterpret_cast<const wchar_t*>(answer.strOutput.c_str())).c_str());
    EXPECT_TRUE(document.IsObject());
    return document;
  }

  // The internal ids of the report's status objects, with their kind and the printer's text.
  static std::vector<std::wstring> Statuses(const JsonDocument& report) {
    std::vector<std::wstring> vecStatuses;
    // A report without "deviceStatus" gives an empty list rather than a failed lookup.
    if (!report.HasMember(L"deviceStatus")) return vecStatuses;
    for (const auto& status : report[L"deviceStatus"].GetArray())
      vecStatuses.push_back(MemberText(status, L"internalId") + L"/" + MemberText(status, L"item") + L"/" +
                            MemberText(status, L"hardwareDescription"));
    return vecStatuses;
  }

  // A job whose settings record is stored (byte 6 below 255), by default with check type 3.
  std::string Job(WORD wFlags, const std::string& strData, WORD wCheckType = 3) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wFlags = wFlags;
    settings.wCheckType = wCheckType;
    // The data follow the settings record unchanged; the printer's document later shows them
    // alone, without the record.
    return SettingsRecord(settings) + strData;
  }
};

TEST_F(XmlStatusPrinter, TheStatusBlockAsksForTheFullStatus) {
  printer.SetOperationState("offline");
  printer.SetStatuses({{"Paper out", "info"}, {"Ink low", ""}, {"Nozzle blocked", "warning"}});
  const TPrinterStatus status = Block();
  // The status code is the first native code; the fourth slot stays 0 because only three statuses
  // are set.
  EXPECT_EQ(23, status.nStatusCode);
  EXPECT_EQ(23, status.anNativeCodes[0]);
  EXPECT_EQ(47, status.anNativeCodes[1]);
  EXPECT_EQ(12, status.anNativeCodes[2]);
  EXPECT_EQ(0, status.anNativeCodes[3]);
  // The block asks once for the full status and never for the basic one.
  EXPECT_EQ(1, printer.Requests("full"));
  EXPECT_EQ(0, printer.Requests("basic"));
  // The check matches the request's exact layout: two-space indent and CR LF between the type and
  // language elements.
  EXPECT_NE(std::string::npos, printer.LastRequest().find("  <type>full</type>\r\n  <language>English</language>"));
  EXPECT_EQ(L"GetPrinterStatus", printer.Documents().at(0).strName);
}

TEST_F(XmlStatusPrinter, TheReportCarriesWhatThePrinterSays) {
  CTestModeSetting testMode;
  printer.SetOperationState("printing");
  // The printer's kinds are not passed through: "Ribbon low" sent as errorFatal is reported as
  // RibbonLow/warning, and unknown texts get an Unknown id of their kind.
  printer.SetStatuses({{"Ribbon low", "errorFatal"}, {"Nozzle blocked", "warning"}, {"Warming up", "info"}});
  printer.SetParameters({{"FirmwareVersion", "V2.1b", ""},
                         {"TotalPrintCount", "123456", ""},
                         {"ConsumptionRate", "0.25", "mililitres"},
                         {"JobSelectionDate", "2026-12-15 08:30:00", ""}});
  printer.SetConsumables({{"Ink", {{"Level", "87.9", "percent"}, {"ExpiryDate", "2027-06-30", ""}}},
                          {"Solvent", {{"Level", "12", "percent"}}}});
  JsonDocument report = Report();
  EXPECT_EQ(1, printer.Requests("full"));
  EXPECT_EQ(L"printing", MemberText(report, L"operationState"));
  // With two warnings and one info left, the overall status is warning.
  EXPECT_EQ(L"warning", MemberText(report, L"overallStatus"));
  EXPECT_EQ(std::vector<std::wstring>({L"RibbonLow/warning/Ribbon low", L"UnknownWarning/warning/Nozzle blocked",
                                       L"UnknownInfo/info/Warming up"}),
            Statuses(report));

  std::vector<std::wstring> vecDevice;
  for (const auto& parameter : report[L"deviceParameters"].GetArray()) {
    // A value may come as a string, an integer or a double; to_wstring prints a double with six
    // decimals, so 0.25 reads "0.250000".
    std::wstring strValue = parameter[L"value"].IsString() ? parameter[L"value"].GetString()
                            : parameter[L"value"].IsInt64() ? std::to_wstring(parameter[L"value"].GetInt64())
                                                            : std::to_wstring(parameter[L"value"].GetDouble());
    vecDevice.push_back(MemberText(parameter, L"internalId") + L"=" + strValue + L" " + MemberText(parameter, L"unit") + L" " +
                        MemberText(parameter, L"type"));
  }
  // The unit "mililitres" is reported as "ml", and an empty unit leaves two spaces between value
  // and type.
  EXPECT_EQ(std::vector<std::wstring>({L"FirmwareVersion=V2.1b  string", L"TotalPrintCount=123456  integer",
                                       L"ConsumptionRate=0.250000 ml float",
                                       L"JobSelectionDate=2026-12-15 08:30:00  datetime"}),
            vecDevice);

  std::vector<std::wstring> vecConsumables;
  for (const auto& consumable : report[L"deviceConsumables"].GetArray())
    for (const auto& parameter : consumable[L"consumableParameters"].GetArray())
      vecConsumables.push_back(MemberText(consumable, L"internalId") + L"." + MemberText(parameter, L"internalId") + L"=" +
                               (parameter[L"value"].IsString() ? parameter[L"value"].GetString()
                                                               : std::to_wstring(parameter[L"value"].GetInt64())) +
                               L" " + MemberText(parameter, L"unit"));
  // A non-string value is read as an integer, so the level sent as "87.9" appears as 87; the
  // unitless expiry keeps a trailing space.
  EXPECT_EQ(std::vector<std::wstring>(
                {L"Ink.Level=87 percent", L"Ink.ExpiryDate=2027-06-30 ", L"Solvent.Level=12 percent"}),
            vecConsumables);
}

TEST_F(XmlStatusPrinter, AReplyInPiecesIsReadWhole) {
  const std::string strReply = printer.Response();
  // The normal reply is taken before any status is set and is served in three pieces, split after
  // bytes 7 and 57.
  printer.SetRawReply({{strReply.substr(0, 7), strReply.substr(7, 50), strReply.substr(57)}, 0});
  printer.SetStatuses({{"Cover open", "error"}});
  // The pieces still parse, but the stored reply predates "Cover open", so no entry and code 0.
  EXPECT_EQ(0, Block().nStatusCode);  // the reply in pieces has no entries

  printer.ClearRawReply();
  // Without the raw reply the printer answers from its current statuses, and "Cover open" as error
  // gives 33.
  EXPECT_EQ(33, Block().nStatusCode);
}

TEST_F(XmlStatusPrinter, AReplyThatCannotBeReadIsASyntaxError) {
  CTestModeSetting testMode;
  const struct {
    const char* pszName;
    std::string strReply;
    std::wstring strText;  // the entry's kind and text
  } cases[] = {
      {"malformed", std::string(DECLARATION) + "<StatusResponse><Statuses></StatusResponse>\r\n",
       L"errorFatal/Start-end tags mismatch"},
      {"a level that is no number",
       std::string(DECLARATION) + "<StatusResponse><Parameters><P Id=\"Level\" Value=\"abc\"/></Parameters>"
                                  "</StatusResponse>\r\n",
       L"error/invalid stod argument"},
  };
  // Every unreadable reply gives status and first native code -1, and the report turns
  // notAccessible with one SyntaxError entry carrying the parser's kind and message.
  for (const auto& c : cases) {
    printer.SetRawReply(CSimulatedPrinter::Whole(c.strReply));
    const TPrinterStatus status = Block();
    EXPECT_EQ(-1, status.nStatusCode) << c.pszName;
    EXPECT_EQ(-1, status.anNativeCodes[0]) << c.pszName;
    JsonDocument report = Report();
    EXPECT_EQ(L"notAccessible", MemberText(report, L"operationState")) << c.pszName;
    EXPECT_EQ(std::vector<std::wstring>({L"SyntaxError/" + c.strText}), Statuses(report)) << c.pszName;
  }
}

TEST_F(XmlStatusPrinter, OnAPortThatCannotAnswerNothingIsAsked) {
  // A second port with its own simulated printer, so nothing sent through the fixture's port is
  // counted here.
  CXmlStatusPrinter other;
  HANDLE hOther = spooler.OpenPort(L"IP_10.0.0.9", PRINTER, other);
  ASSERT_NE(nullptr, hOther);
  CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hOther, L"QVMGetStatus", sizeof(TPrinterStatus));
  TPrinterStatus status{};
  // At most sizeof(status) bytes are copied; a shorter answer leaves the rest of the zeroed status
  // as it was.
  memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
  // Code -10 comes back while the printer has received no byte at all.
  EXPECT_EQ(-10, status.nStatusCode);
  EXPECT_EQ("", other.Received());
  spooler.ClosePort(hOther);
}

TEST_F(XmlStatusPrinter, AJobAsksForTheBasicStatusUnlessTheDriverTurnedItOff) {
  // With flags 0 the job asks for the basic status, and the printer's first document starts with
  // the XML declaration and the StatusRequest, so the request comes before any job data.
  Print(Job(0, "DATA"), 65536);
  EXPECT_GE(printer.Requests("basic"), 1);
  EXPECT_EQ(0, printer.Requests("full"));
  EXPECT_EQ(0u, printer.Documents().at(0).strData.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StatusRequest"));

  CXmlStatusPrinter quiet;
  HANDLE hQuiet = spooler.OpenPort(L"USB002", PRINTER, quiet);
  ASSERT_TRUE(spooler.StartDoc(hQuiet, PRINTER, QueueJob(), L"Labels"));
  // Flags 2 turn the status requests off: the document holds only the data and neither kind of
  // request is made.
  EXPECT_TRUE(spooler.Write(hQuiet, Job(2, "DATA")).bResult);
  EXPECT_TRUE(spooler.EndDoc(hQuiet));
  EXPECT_EQ("DATA", quiet.Documents().at(0).strData);
  EXPECT_EQ(0, quiet.Requests("basic") + quiet.Requests("full"));
  spooler.ClosePort(hQuiet);
}

// Check type 5 polls at the end of the document until a poll lets the job go; one that asks
// nothing lets it go at once.
TEST_F(XmlStatusPrinter, AJobThatAsksNothingEndsAtOnce) {
  // With check type 5 and flags 2 nothing is polled, so the document is both received and ended.
  Print(Job(2, "DATA", 5), 65536);
  EXPECT_EQ("DATA", printer.Documents().at(0).strData);
  EXPECT_TRUE(printer.Documents().at(0).bEnded);
}

TEST_F(XmlStatusPrinter, AWithheldReplyHoldsTheJobUntilItComes) {
  printer.SetSilent(true);
  ASSERT_TRUE(StartJob());
  const std::string strJob = Job(0, "DATA");
  // The write succeeds while the reply is withheld, yet takes only part of the job, and none of
  // the data reach the printer.
  CSpoolerStandIn::TWriteOutcome held = spooler.Write(hPort, strJob, 65536, 3);
  EXPECT_TRUE(held.bResult);
  EXPECT_LT(held.cbTaken, strJob.size());
  EXPECT_EQ(std::string::npos, printer.Documents().at(0).strData.find("DATA"));

  printer.SetSilent(false);
  // Once the printer answers, the untaken rest is offered; the data then follow the status request
  // directly.
  CSpoolerStandIn::TWriteOutcome rest = spooler.Write(hPort, strJob.substr(held.cbTaken));
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(rest.bResult);
  EXPECT_NE(std::string::npos, printer.Documents().at(0).strData.find("</StatusRequest>\r\nDATA"));
}

}  // namespace
