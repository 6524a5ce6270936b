// Sato printers (simulated) behind the real DLL: status queries in both protocols, the full status
// report, the Sato value names of the private protocol, and jobs with the handshake and label
// commands that make the monitor talk to the printer in the middle of the job.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "SatoPrinter.h"

#include <cstring>

namespace {

using namespace DriverRecords;

const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";
// One label: start, position, text, quantity, end.
const std::string LABEL = STX + ESC + "A" + ESC + "H0100" + ESC + "V0100" + ESC + "L0202" + ESC + "XMSATO" + ESC +
                          "Q1" + ESC + "Z" + ETX;

class SatoPrinter : public CPrintJobFixture<CSatoPrinter> {
protected:
  // The full JSON report's device parameters as "id;" in their order, the firmware as "id=text;".
  std::wstring ReportedParameters() {
    const JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
    EXPECT_FALSE(report.HasParseError());
    std::wstring strParameters;
    if (report.HasParseError() || !report.HasMember(L"deviceParameters")) return strParameters;
    for (const auto& parameter : report[L"deviceParameters"].GetArray()) {
      strParameters += parameter[L"internalId"].GetString();
      if (parameter[L"value"].IsString()) strParameters += std::wstring(L"=") + parameter[L"value"].GetString();
      strParameters += L";";
    }
    return strParameters;
  }

  std::string Answer(const std::wstring& strValueName) {
    CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, strValueName, 64);
    EXPECT_TRUE(answer.bResult) << answer.dwError;
    return answer.strOutput.substr(0, answer.cbReturned);
  }
};

TEST_F(SatoPrinter, AStatus4PrinterReportsItsLetter) {
  UseLanguage(1);
  printer.SetStatus4('c');  // paper out
  TPrinterStatus status = Block();
  EXPECT_EQ('c', status.nStatusCode);
  EXPECT_EQ('c', status.anNativeCodes[0]);
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_STATUS4));
  EXPECT_EQ(0, printer.Requests(CSatoPrinter::QUERY_STATUS5));
}

TEST_F(SatoPrinter, TheAutomaticLanguageDetectsStatus5OnceAndAsksItFromThenOn) {
  UseLanguage(12);
  printer.SetProtocol(CSatoPrinter::PROTOCOL_STATUS5);
  printer.SetStatus5('3', 'D');  // online, paper out
  TPrinterStatus status = Block();
  EXPECT_EQ(2051, status.nStatusCode);
  EXPECT_EQ(2051, status.anNativeCodes[0]);
  EXPECT_EQ(1068, status.anNativeCodes[1]);
  Block();
  // The detection sent ENQ and the framed ENQ together; the second query only the framed one.
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_STATUS4));
  EXPECT_EQ(2, printer.Requests(CSatoPrinter::QUERY_STATUS5));
}

// The automatic language on a printer that answers the framed ENQ with the state digit and the
// error letter of each case, the port's protocol unknown before each: the block's codes (the first
// is what "QVMGetStatus" answers), the report's overall status and the protocol kept for the port.
TEST_F(SatoPrinter, OnlyAStatus5ReplyIsTakenAndKeptAndAnUnlistedErrorKeepsItsCode) {
  UseLanguage(12);
  printer.SetProtocol(CSatoPrinter::PROTOCOL_STATUS5);
  const std::wstring strKey =
      CInMemoryRegistry::CurrentUserKey(L"Software\\Dastrel\\VornDrivers\\BiDir\\" + std::wstring(PRINTER));
  auto KeptProtocol = [&] {
    DWORD dwType = 0, dwProtocol = 0;
    std::vector<BYTE> vecData;
    if (spooler.Registry().GetValue(strKey, L"USB001", dwType, vecData) && vecData.size() == sizeof(dwProtocol))
      memcpy(&dwProtocol, vecData.data(), sizeof(dwProtocol));
    return dwProtocol;
  };
  const struct {
    char chState, chError;
    std::vector<SHORT> vecCodes;
    const wchar_t* pszOverall;
    DWORD dwKept;
  } cases[] = {
      {'3', '0', {2051, 1048}, L"ok", 2},
      {'?', '?', {-1}, L"error", 0},
      {'7', 'D', {-1}, L"error", 0},           // no state the printer has
      {'3', '?', {-1}, L"error", 0},           // no letter or digit
      {'3', 'X', {2051, 1088}, L"error", 2},   // a letter no table lists
      {'2', '9', {2050, 1057}, L"error", 2},   // a digit no table lists
  };
  for (const auto& c : cases) {
    printer.SetStatus5(c.chState, c.chError);
    const std::string strCase = std::string(1, c.chState) + c.chError;
    spooler.Registry().SetDword(strKey, L"USB001", 0);
    EXPECT_EQ(c.pszOverall, OverallStatus(spooler, hPort, FULL_STATUS)) << strCase;
    EXPECT_EQ(c.dwKept, KeptProtocol()) << strCase;
    spooler.Registry().SetDword(strKey, L"USB001", 0);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.vecCodes[0], status.nStatusCode) << strCase;
    EXPECT_EQ(c.vecCodes, std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + c.vecCodes.size()))
        << strCase;
    EXPECT_EQ(0, status.anNativeCodes[c.vecCodes.size()]) << strCase;
    EXPECT_EQ(c.dwKept, KeptProtocol()) << strCase;
  }
}

TEST_F(SatoPrinter, TheFullStatusReadsAllParameters) {
  UseLanguage(24);
  printer.SetBatteryHealth(2);
  EXPECT_EQ(L"FirmwareVersion=01.02.05.00;HeadReplaceDistance;TotalPrintLength;BatteryLevel;BatteryHealthLevel;",
            ReportedParameters());
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_ALL_PARAMS));
  EXPECT_EQ(0, printer.Requests(CSatoPrinter::QUERY_FIRMWARE_SB));
}

TEST_F(SatoPrinter, SatoValueNamesTalkToThePrinterDirectly) {
  UseLanguage(1);
  EXPECT_EQ(STX + "MG:1" + ETX, Answer(L"QVMMG"));
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_SETTING));

  printer.SetClearAnswers('N', 'K');
  EXPECT_EQ(STX + "K" + ETX, Answer(L"QVMCLRDLFAB"));
  printer.SetClearAnswers('A', 'K');
  EXPECT_EQ(STX + "E" + ETX, Answer(L"QVMCLRALLDLF"));
  EXPECT_EQ(2, printer.Requests(CSatoPrinter::QUERY_CLEAR));
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_DOWNLOAD));
  EXPECT_NE(std::string::npos, printer.Received().find(ESC + "A" + ESC + "FCAB" + ESC + "Z" + STX + "0" + ETX));
  // Each exchange had a document of its own, ended again.
  for (const auto& document : printer.Documents()) {
    EXPECT_EQ(L"SettingsDoc", document.strName);
    EXPECT_TRUE(document.bEnded);
  }
}

TEST_F(SatoPrinter, AnMbiJobAsksForStatusAtEachLabelAndWaitsForTheAck) {
  UseLanguage(16);
  printer.SetAckAfterLabels(true);
  const std::string strJob = SettingsRecord({}) + LABEL + LABEL;
  CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, 65536);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  const std::string strData = printer.Documents().at(0).strData;
  EXPECT_EQ(2u, [&] {
    size_t nLabels = 0;
    for (size_t nPos = 0; (nPos = strData.find(LABEL, nPos)) != std::string::npos; nPos += LABEL.size()) ++nLabels;
    return nLabels;
  }());
  EXPECT_LE(2, printer.Requests(CSatoPrinter::QUERY_STATUS4));
  EXPECT_EQ(2, printer.Requests(CSatoPrinter::QUERY_LABEL_END));
}

TEST_F(SatoPrinter, TheMdHandshakeOfAJobIsExchangedInsteadOfSent) {
  UseLanguage(1);
  const std::string strJob = SettingsRecord({}) + "\x1b##\x11" + LABEL;
  CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, 65536);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_MD));
  // The settings record asks for status (ENQ) before the handshake.
  EXPECT_EQ("\x05\x02\x01MD1\x03" + LABEL, printer.Documents().at(0).strData);
}

// ESC "BC" reads its length from bytes 8 and 9: a job that ends before them still reaches the printer
// whole, whatever the pieces the spooler offers. (A job without the settings record in front is
// scanned for the Sato commands.)
TEST_F(SatoPrinter, AJobWhoseLastCommandIsCutOffArrivesWhole) {
  UseLanguage(1);
  const std::string strCut = ESC + "BC03";
  const std::string strJob = LABEL + strCut;
  for (size_t cbBlock : {size_t(65536), size_t(5), size_t(1)}) {
    CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, cbBlock);
    EXPECT_EQ(strJob.size(), outcome.cbTaken) << cbBlock;
    // The label start asks for status (ENQ) first.
    EXPECT_EQ("\x05" + strJob, printer.Documents().back().strData) << cbBlock;
  }
}

// The printer on a network port, whose empty read waits a whole read time-out.
class SatoNetworkPrinter : public SatoPrinter {
protected:
  void SetUp() override {
    SatoPrinter::SetUp();
    UseNetworkPort();
  }
};

// A printer that answers later than the first read waits: that read comes back empty and the
// answer is read again, up to its ETX. Reading on to an empty read would hold each of the clear's
// two answers a further read time-out.
TEST_F(SatoNetworkPrinter, TheClearsLateAnswersAreReadUpToTheirEnd) {
  UseLanguage(1);
  printer.SetClearAnswers('N', 'K');
  printer.DelayAnswers(3500);
  const TPortCost cost = PortCostOf([&] { EXPECT_EQ(STX + "K" + ETX, Answer(L"QVMCLRDLFAB")); });
  EXPECT_EQ(1, printer.Requests(CSatoPrinter::QUERY_DOWNLOAD));
  // Each answer: the empty first read and the one that brought it.
  EXPECT_EQ(4, cost.nReads);
  EXPECT_LT(cost.ullTookMs, 10000u) << "an answer waited a read time-out after its ETX";
}

}  // namespace
