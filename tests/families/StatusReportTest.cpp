// The JSON report of the families that write none of their own tells what "QVMGetStatus" tells:
// the status code in front of the printer's codes, and the monitor's own codes as what they mean.

#include "COTPrinter.h"
#include "DominoPrinter.h"
#include "FamilyTestHelpers.h"
#include "ImajePrinter.h"
#include "MacsaPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "TestModeSetting.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The report in one line: its overall status, its operation state and its status entries, each
// with the printer's text that test mode adds: "error unknown [UnknownError (Code: 11)]".
std::wstring ReportSummary(const std::wstring& strReport) {
  const JsonDocument report = ParseReport(strReport);
  if (report.HasParseError() || !report.IsObject()) return L"(no report)";
  std::wstring strSummary = MemberText(report, L"overallStatus") + L" " + MemberText(report, L"operationState") + L" [";
  bool bFirst = true;
  for (const auto& status : report[L"deviceStatus"].GetArray()) {
    if (!bFirst) strSummary += L", ";
    strSummary += MemberText(status, L"internalId") + L" " + MemberText(status, L"hardwareDescription");
    bFirst = false;
  }
  return strSummary + L"]";
}

// A family that asks nothing and writes the test's status code and printer codes into the block.
class TScriptedFamily : public TPortHandlerClass {
public:
  using TPortHandlerClass::TPortHandlerClass;
  LONG m_nStatusCode = 0;
  std::vector<SHORT> m_vecCodes;

  DWORD GetStatusFromPrinter(DWORD*, TPrinterStatus* pStatus, DWORD, DWORD) override {
    pStatus->nStatusCode = m_nStatusCode;
    std::copy(m_vecCodes.begin(), m_vecCodes.end(), pStatus->anNativeCodes);
    return 1;
  }
  DWORD RequestStatus(TPrinterStatus*, DWORD, DWORD*, BYTE, DWORD*) override { return 1; }
};

TEST(StatusReport, TheMonitorsOwnCodesSayWhatTheyMeanAndThePrintersCodesFollowTheStatusCode) {
  CTestModeSetting testMode;
  const struct {
    LONG nStatusCode;
    std::vector<SHORT> vecCodes;
    const wchar_t* pszReport;
  } cases[] = {
      {-1, {-1}, L"error notAccessible []"},
      {-10, {-10}, L"error notAccessible []"},
      {-6, {}, L"warning unknown [UnknownWarning (Code: -6)]"},
      {-9, {-9}, L"warning busy [UnknownWarning (Code: -9)]"},
      {0, {}, L"ok unknown []"},
      {-3, {-3}, L"ok unknown []"},  // a family's own code: printing
      {11, {}, L"error unknown [UnknownError (Code: 11)]"},
      // The status code goes in front of the printer's codes (the report keeps the first entry of
      // each status id).
      {5, {7, 8}, L"error unknown [UnknownError (Code: 5)]"},
      {1002, {1002}, L"error unknown [UnknownError (Code: 1002)]"},
      // A printer's number above 32767 stands in its 16-bit place as a negative one.
      {65535, {static_cast<SHORT>(0xFFFF)}, L"error unknown [UnknownError (Code: 65535)]"},
  };
  const std::wstring strRequest = std::wstring(L"QVMGetJSON") + FULL_STATUS;
  for (const auto& c : cases) {
    TTestHandler<TScriptedFamily> test(100);
    test.pHandler->m_nStatusCode = c.nStatusCode;
    test.pHandler->m_vecCodes = c.vecCodes;
    TPrinterStatus status{};
    status.cbSize = PRINTER_STATUS_SIZE;
    std::vector<wchar_t> vecReport(32768);
    DWORD cbReport = 0;
    test.pHandler->GetStatusJson(100, &status, 5, strRequest.c_str(), reinterpret_cast<LPBYTE>(vecReport.data()),
                                 static_cast<DWORD>(vecReport.size() * sizeof(wchar_t)), &cbReport);
    EXPECT_EQ(c.pszReport, ReportSummary(vecReport.data())) << c.nStatusCode;
  }
}

// Printers behind the real DLL, one port each.
class StatusReportPrinter : public CPrintJobFixture<CSimulatedPrinter> {
protected:
  struct TAnswers {
    LONG nCode = 0;           // "QVMGetStatus"
    std::wstring strReport;   // the report, summed up
    LONG nCodeAfter = 0;      // "QVMGetStatus" once more, after the report
  };
  TAnswers Ask(const std::wstring& strPort, CLowerPortMonitor& lower, const std::function<void(HANDLE)>& before) {
    HANDLE hOther = spooler.OpenPort(strPort, PRINTER, lower);
    EXPECT_NE(nullptr, hOther);
    if (!hOther) return {};
    if (before) before(hOther);
    TAnswers answers;
    answers.nCode = BlockOf(hOther).nStatusCode;
    answers.strReport = ReportSummary(ReportText(spooler, hOther, FULL_STATUS));
    answers.nCodeAfter = BlockOf(hOther).nStatusCode;
    spooler.ClosePort(hOther);
    return answers;
  }
  TPrinterStatus BlockOf(HANDLE hOther) {
    CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hOther, L"QVMGetStatus", sizeof(TPrinterStatus));
    TPrinterStatus status{};
    memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
    return status;
  }
};

TEST_F(StatusReportPrinter, TheReportOfAFamilyWithoutOneOfItsOwnAgreesWithTheBlock) {
  CTestModeSetting testMode;
  auto imaje = [](int nGroup, const char* pszFlags) {
    auto pPrinter = std::make_unique<CImajePrinter>();
    for (int nEach : {1, 2, 4, 16, 17}) pPrinter->SetFlags(nEach, "00000000");
    pPrinter->SetFlags(nGroup, pszFlags);
    return pPrinter;
  };
  auto domino = [](const char* pszInkStatus) {
    auto pPrinter = std::make_unique<CDominoPrinter>();
    pPrinter->SetInkStatus(pszInkStatus);
    return pPrinter;
  };
  auto macsa = [](WORD wError, BYTE nState) {
    auto pPrinter = std::make_unique<CMacsaPrinter>();
    CMacsaPrinter::TStatusRecord record;
    record.wError = wError;
    record.nState = nState;
    pPrinter->SetStatus(record);
    return pPrinter;
  };
  auto failing = [] {
    auto pPrinter = std::make_unique<CSimulatedPrinter>();
    pPrinter->FailNextReads(1000, ERROR_GEN_FAILURE);
    return pPrinter;
  };
  // A COT printer tells its status on its own link while a job runs.
  auto cot = std::make_unique<CCOTPrinter>();
  CCOTPrinter& cotPrinter = *cot;
  auto cotJobWithStatus = [&](HANDLE hOther) {
    const DWORD dwJobId = QueueJob();
    ASSERT_TRUE(spooler.StartDoc(hOther, PRINTER, dwJobId, L"Labels"));
    cotPrinter.SendStatus("C05");
    spooler.Write(hOther, "", 65536, 1);
    spooler.Write(hOther, "X", 65536, 3);
    std::this_thread::sleep_for(300ms);
    spooler.Write(hOther, "X", 65536, 3);
    spooler.EndDoc(hOther);
  };

  struct TCase {
    const char* pszName;
    DWORD dwLanguage;
    bool bBidirectional;  // a USB port, else a network port the monitor does not ask through
    std::unique_ptr<CLowerPortMonitor> pPrinter;
    std::function<void(HANDLE)> before;
    LONG nCode;
    const wchar_t* pszReport;
  };
  TCase cases[] = {
      {"Imaje, error flag 11", 8, true, imaje(1, "00001000"), nullptr, 11,
       L"error unknown [UnknownError (Code: 11)]"},
      {"Imaje, flag 135", 9, true, imaje(16, "10000000"), nullptr, 135,
       L"error unknown [UnknownError (Code: 135)]"},
      {"Imaje, no flag", 8, true, imaje(1, "00000000"), nullptr, 0, L"ok unknown []"},
      {"COT, status 5 from a job", 33, true, std::move(cot), cotJobWithStatus, 5,
       L"error unknown [UnknownError (Code: 5)]"},
      {"Domino, Ink status : 1", 17, true, domino("1"), nullptr, 1, L"error unknown [UnknownError (Code: 1)]"},
      {"Domino, Ink status : 0", 17, true, domino("0"), nullptr, 0, L"ok unknown []"},
      {"Macsa, healthy 1002", 35, true, macsa(0, 1), nullptr, 1002, L"error unknown [UnknownError (Code: 1002)]"},
      {"Imaje, reads fail: -1", 8, true, failing(), nullptr, -1, L"error notAccessible []"},
      {"Imaje, port cannot answer: -10", 8, false, imaje(1, "00001000"), nullptr, -10,
       L"error notAccessible []"},
  };
  int nPort = 2;
  for (TCase& c : cases) {
    UseLanguage(c.dwLanguage);
    const std::wstring strPort = c.bBidirectional ? L"USB00" + std::to_wstring(nPort++) : L"IP_10.0.0.9";
    const TAnswers answers = Ask(strPort, *c.pPrinter, c.before);
    EXPECT_EQ(c.nCode, answers.nCode) << c.pszName;
    EXPECT_EQ(c.pszReport, answers.strReport) << c.pszName;
    EXPECT_EQ(c.nCode, answers.nCodeAfter) << c.pszName;
  }
}

}  // namespace
