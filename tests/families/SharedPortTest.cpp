// Two handlers of one port behind the real DLL: the spooler's jobs for one printer language, and the
// status application's calls for another, which the driver's settings name once the job has
// started. One document at a time is open on the port: a call that comes while a job's document
// is still open, its end included, answers the stored status or busy, and the port is idle again
// once every caller has stopped.

#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "SatoPrinter.h"
#include "ZebraPrinter.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";

struct TSatoFamily {
  using TPrinter = CSatoPrinter;
  static constexpr DWORD JOB_LANGUAGE = 1, CALL_LANGUAGE = 2;
  static constexpr const wchar_t* DIRECT_EXCHANGE = L"QVMMG";  // asks the printer in its own code
  static std::string Label() { return STX + ESC + "A" + ESC + "XMSATO" + ESC + "Q1" + ESC + "Z" + ETX; }
};

struct TZebraFamily {
  using TPrinter = CZebraPrinter;
  static constexpr DWORD JOB_LANGUAGE = 13, CALL_LANGUAGE = 46;
  static constexpr const wchar_t* DIRECT_EXCHANGE = nullptr;
  static std::string Label() { return "^XA^FDZEBRA^FS^XZ"; }
};

// The port of a printer of the family's own on a network port: the job's end there writes an empty
// write before its lower document closes (and Sato's drains the printer's input, which waits a
// whole read time-out).
template <class TFamily>
class SharedPort : public CPrintJobFixture<typename TFamily::TPrinter> {
protected:
  SharedPort() { this->strPrinter = L"Shared Port Printer"; }
  void SetUp() override {
    CPrintJobFixture<typename TFamily::TPrinter>::SetUp();
    this->UseNetworkPort();
  }
  std::string PortState() { return this->spooler.GetPrinterData(this->hPort, L"QVMInternalStatus", 16).strOutput; }
  // A job of the job's language started, with a label sent; the calls that follow go to the other
  // language's handler.
  void StartJobThenNameTheOtherLanguage() {
    this->UseLanguage(TFamily::JOB_LANGUAGE);
    ASSERT_TRUE(this->StartJob());
    EXPECT_TRUE(this->spooler.Write(this->hPort, TFamily::Label()).bResult);
    this->UseLanguage(TFamily::CALL_LANGUAGE);
  }
};

using Families = ::testing::Types<TSatoFamily, TZebraFamily>;
TYPED_TEST_SUITE(SharedPort, Families);

std::wstring ReportOf(const CSpoolerStandIn::TDataAnswer& answer) {
  const std::wstring strText(reinterpret_cast<const wchar_t*>(answer.strOutput.data()),
                             answer.strOutput.size() / sizeof(wchar_t));
  return strText.c_str();
}

bool HasOverallStatus(const std::wstring& strReport) {
  const JsonDocument report = ParseReport(strReport);
  return !report.HasParseError() && report.IsObject() && report.HasMember(L"overallStatus");
}

// Each call of the other handler comes while the job's end holds the port in its empty write, the
// lower document still open (and the drain still to come).
TYPED_TEST(SharedPort, ACallOfAnotherHandlerWhileAJobsDocumentClosesAnswersTheStoredStatusOrBusy) {
  this->UseLanguage(TypeParam::CALL_LANGUAGE);
  const LONG nStored = this->Block().nStatusCode;  // the printer's answer, stored by the calls' handler
  ASSERT_NE(STATUS_CODE_NO_ANSWER, nStored);

  enum EAnswer { STORED_BLOCK, REPORT, REFUSED };
  struct TCall {
    std::wstring strValueName;
    EAnswer eAnswer;
    std::string strRefusal;
  };
  std::vector<TCall> calls = {
      {L"QVMGetStatus", STORED_BLOCK, ""},
      {std::wstring(L"QVMGetJSON") + FULL_STATUS, REPORT, ""},
      {L"QVMOpenDoc", REFUSED, "QVMFailed000000000110"},
      {L"QVMPassThroughPortX", REFUSED, "QVMFailed000000000170"},
  };
  if (TypeParam::DIRECT_EXCHANGE) calls.push_back({TypeParam::DIRECT_EXCHANGE, REFUSED, "QVMFailed000000000170"});

  for (const TCall& call : calls) {
    SCOPED_TRACE(std::string(call.strValueName.begin(), call.strValueName.end()));
    this->StartJobThenNameTheOtherLanguage();
    CSpoolerStandIn::TDataAnswer answer;
    this->printer.DuringNextEmptyWrite(
        [&] { answer = this->spooler.GetPrinterData(this->hPort, call.strValueName, 1 << 16); });
    EXPECT_TRUE(this->spooler.EndDoc(this->hPort));

    EXPECT_EQ(1, this->printer.MostOpenDocuments());
    EXPECT_TRUE(answer.bResult);
    switch (call.eAnswer) {
      case STORED_BLOCK: {
        TPrinterStatus status{};
        memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
        EXPECT_EQ(nStored, status.nStatusCode);
        break;
      }
      case REPORT: EXPECT_TRUE(HasOverallStatus(ReportOf(answer))); break;
      case REFUSED: EXPECT_EQ(call.strRefusal, answer.strOutput); break;
    }
    EXPECT_EQ("0", this->PortState());
  }
  // The calls' handler asks the printer again once the port is free.
  EXPECT_EQ(nStored, this->Block().nStatusCode);
  EXPECT_EQ(1, this->printer.MostOpenDocuments());
}

// The job's own handler finds its port held by its job: its JSON query answers the report of the
// stored status, not success with no report.
TYPED_TEST(SharedPort, AJsonQueryThatFindsThePortHeldAnswersTheStoredStatusReport) {
  this->UseLanguage(TypeParam::JOB_LANGUAGE);
  ASSERT_TRUE(this->StartJob());
  EXPECT_TRUE(HasOverallStatus(ReportText(this->spooler, this->hPort, FULL_STATUS)));
  EXPECT_TRUE(this->spooler.EndDoc(this->hPort));
  EXPECT_EQ("0", this->PortState());
}

// Waits until the condition holds or the time is up; whether it held.
template <class FCondition>
bool HoldsWithin(DWORD dwMilliseconds, FCondition condition) {
  const ULONGLONG ullEnd = GetTickCount64() + dwMilliseconds;
  while (!condition()) {
    if (GetTickCount64() >= ullEnd) return false;
    Sleep(10);
  }
  return true;
}

// A Sato value name answered by the printer inside a printing job's document: the job's end, which
// comes while the printer has not answered yet, leaves the document open until the exchange has
// its answer, and the port is idle afterwards. (On a USB port, where the job's end closes its
// document at once.)
class SatoExchangeInAJob : public CPrintJobFixture<CSatoPrinter> {
protected:
  SatoExchangeInAJob() { strPrinter = L"Sato Exchange Printer"; }
};

TEST_F(SatoExchangeInAJob, TheJobsEndClosesItsDocumentOnlyAfterTheExchange) {
  UseLanguage(TSatoFamily::JOB_LANGUAGE);
  ASSERT_TRUE(StartJob());
  EXPECT_TRUE(spooler.Write(hPort, TSatoFamily::Label()).bResult);
  printer.SetSilent(true);
  CSpoolerStandIn::TDataAnswer answer;
  std::thread exchange([&] { answer = spooler.GetPrinterData(hPort, L"QVMMG", 64); });
  ASSERT_TRUE(HoldsWithin(10000, [&] { return printer.Requests(CSatoPrinter::QUERY_SETTING) == 1; }));
  std::thread end([&] { spooler.EndDoc(hPort); });
  // Time enough for an end that does not wait to close the job's document under the exchange.
  const bool bClosedUnderTheExchange = HoldsWithin(1000, [&] { return printer.EndDocCount() != 0; });
  printer.SetSilent(false);
  exchange.join();
  end.join();

  EXPECT_FALSE(bClosedUnderTheExchange);
  EXPECT_EQ(STX + "MG:1" + ETX, answer.strOutput.substr(0, answer.cbReturned));
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_NE(std::string::npos, printer.Documents()[0].strData.find("\x01MG"));
  EXPECT_TRUE(printer.Documents()[0].bEnded);
  EXPECT_EQ("0", spooler.GetPrinterData(hPort, L"QVMInternalStatus", 16).strOutput);
}

}  // namespace

namespace {

// The status application on a Sato printer's port, whose value names talk to the printer directly.
class SatoApplicationDocument : public CPrintJobFixture<CSatoPrinter> {
protected:
  SatoApplicationDocument() { strPrinter = L"Sato Document Printer"; }
  std::string Call(const std::wstring& strValueName) {
    return spooler.GetPrinterData(hPort, strValueName, 64).strOutput;
  }
};

// The application's document is still being opened on the lower port when a direct exchange comes:
// the exchange finds no open document and is refused, writing nothing. The document's failed start
// leaves the port idle and the lower port as it was, and the next job prints.
TEST_F(SatoApplicationDocument, AnExchangeWhileTheDocumentIsBeingOpenedIsRefusedAndWritesNothing) {
  UseLanguage(TSatoFamily::JOB_LANGUAGE);
  printer.HoldStartDoc();
  printer.FailNextStartDocs(1, ERROR_NOT_CONNECTED);
  std::string strOpen;
  std::thread open([&] { strOpen = Call(L"QVMOpenDoc"); });
  EXPECT_TRUE(printer.WaitUntilStartDocHeld(5000));
  EXPECT_EQ("QVMFailed000000000170", Call(TSatoFamily::DIRECT_EXCHANGE));
  printer.ReleaseStartDoc();
  open.join();

  EXPECT_EQ("QVMFailed000000000110", strOpen);
  EXPECT_EQ("", printer.Received());
  EXPECT_EQ("0", Call(L"QVMInternalStatus"));
  EXPECT_EQ(1, printer.OpenCount());
  EXPECT_EQ(0, printer.CloseCount());
  Print(TSatoFamily::Label(), 65536);
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_NE(std::string::npos, printer.Documents()[0].strData.find(TSatoFamily::Label()));
}

// A JSON query that comes while a job holds the port of a ready printer reads ready: it tells the
// status the last query read. That report is no answer of the printer's and is not kept as one: the
// same request after the job asks the printer, though its cache time-out has not passed.
TEST_F(SatoApplicationDocument, AJsonQueryDuringAJobTellsWhatThePrinterLastSaidAndTheNextOneAsksIt) {
  UseLanguage(TSatoFamily::JOB_LANGUAGE);
  EXPECT_EQ('A', Block().nStatusCode);  // online
  const std::wstring strRequest = LR"({"version":1,"responseType":"status3","clearCacheTimeout":60000})";
  ASSERT_TRUE(StartJob());
  EXPECT_TRUE(spooler.Write(hPort, TSatoFamily::Label()).bResult);
  const int nAsked = printer.Requests(CSatoPrinter::QUERY_STATUS4);
  EXPECT_EQ(L"ok", OverallStatus(spooler, hPort, strRequest));
  EXPECT_EQ(nAsked, printer.Requests(CSatoPrinter::QUERY_STATUS4)) << "the job holds the port";
  EXPECT_TRUE(spooler.EndDoc(hPort));

  EXPECT_EQ(L"ok", OverallStatus(spooler, hPort, strRequest));
  EXPECT_EQ(nAsked + 1, printer.Requests(CSatoPrinter::QUERY_STATUS4));
}

// A direct exchange with a printer that does not answer holds the port for its whole read limit. A
// job offered meanwhile (failed jobs are deleted 3 s after their failure here) waits its turn, is
// never deleted, and prints once the exchange has given up (and the printer is back).
TEST_F(SatoApplicationDocument, AJobOfferedDuringAnExchangeWithAPrinterThatDoesNotAnswerPrintsAfterIt) {
  SetDevmode(CDriverDevmode(200).LayoutA(TSatoFamily::JOB_LANGUAGE, 0, 3, 1).Bytes());
  printer.SwitchOff(true);
  std::string strExchange;
  std::thread exchange([&] { strExchange = Call(TSatoFamily::DIRECT_EXCHANGE); });
  EXPECT_TRUE(HoldsWithin(10000, [&] { return printer.Received().find("\x01MG") != std::string::npos; }));

  const DWORD dwJobId = QueueJob();
  bool bStarted = false;
  for (int nOffers = 0; !bStarted && nOffers < 40; ++nOffers) {
    bStarted = spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels");
    if (!bStarted) Sleep(1000);
  }
  exchange.join();
  ASSERT_TRUE(bStarted);
  printer.SwitchOff(false);
  EXPECT_TRUE(spooler.Write(hPort, TSatoFamily::Label()).bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));

  EXPECT_EQ("QVMFailed000000000030", strExchange);
  EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_DELETE));
  ASSERT_EQ(2u, printer.Documents().size());
  EXPECT_NE(std::string::npos, printer.Documents()[1].strData.find(TSatoFamily::Label()));
  EXPECT_EQ(1, printer.MostOpenDocuments());
}

}  // namespace
