// The end of a job behind the real DLL always comes back to the spooler: the end-of-job status of
// check type 5 on a healthy coder and on a printer that fell silent, the drain of a network
// printer that never stops sending, and a job title that tries to add port options.

#include "ImajePrinter.h"
#include "PrintJobFixture.h"
#include "SLCSPrinter.h"
#include "SPPLPrinter.h"
#include "SatoPrinter.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// pfnEndDocPort on a thread of its own, so that a test can act while it holds the job and can
// never hang on it.
class CEndDocCall {
public:
  CEndDocCall(CSpoolerStandIn& spooler, HANDLE hPort)
      : m_result(std::async(std::launch::async, [&spooler, hPort] { return spooler.EndDoc(hPort); })) {}
  bool ReturnsWithin(std::chrono::milliseconds wait) { return m_result.wait_for(wait) == std::future_status::ready; }

private:
  std::future<BOOL> m_result;
};

// A printer fixture whose jobs' ends wait for a good status (check type 5).
template <class TPrinter>
class CheckType5 : public CPrintJobFixture<TPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture<TPrinter>::SetUp();
    const std::wstring strKey = CInMemoryRegistry::PrinterDriverDataKey(PRINTER);
    this->spooler.Registry().SetDword(strKey, L"StatusRequestMode", 1);
    this->spooler.Registry().SetDword(strKey, L"StatusDelayMode", 5);
  }
  // Marks the job as being deleted in the spooler, as a user deleting it does.
  void DeleteInSpooler(DWORD dwJobId) {
    this->spooler.Model().With(
        [&](auto& printers) { printers[PRINTER].mapJobs[dwJobId].dwStatus |= JOB_STATUS_DELETING; });
  }
};

using ImajeCheckType5 = CheckType5<CImajePrinter>;
using SLCSCheckType5 = CheckType5<CSLCSPrinter>;

TEST_F(ImajeCheckType5, AHealthyCodersJobEnds) {
  for (DWORD dwBiDirType : {8u, 9u}) {
    UseLanguage(dwBiDirType);
    ASSERT_TRUE(StartJob());
    spooler.Write(hPort, "^0!JOB\r", 64);
    CEndDocCall end(spooler, hPort);
    EXPECT_TRUE(end.ReturnsWithin(20s)) << dwBiDirType;
    if (!end.ReturnsWithin(0ms)) DeleteInSpooler(m_dwNextJob - 1);
  }
}

TEST_F(SLCSCheckType5, ASilentPrinterHoldsTheJobUntilItIsDeleted) {
  UseLanguage(99);
  ASSERT_TRUE(StartJob());
  const DWORD dwJobId = m_dwNextJob - 1;
  spooler.Write(hPort, "label", 64);
  printer.SetSilent(true);
  CEndDocCall end(spooler, hPort);
  EXPECT_FALSE(end.ReturnsWithin(1500ms));  // the printer's good status is awaited
  DeleteInSpooler(dwJobId);
  EXPECT_TRUE(end.ReturnsWithin(10s));
  const std::vector<DWORD> vecCommands = spooler.Model().GetJob(PRINTER, dwJobId).vecCommands;
  EXPECT_NE(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), DWORD(JOB_CONTROL_DELETE)));
  EXPECT_EQ(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), DWORD(JOB_CONTROL_SENT_TO_PRINTER)));
}

// A Sato printer on a network port that goes on sending: status every few seconds, a trickle or a
// flood. Its bytes never run out once it has started.
class CChattySatoPrinter : public CSatoPrinter {
public:
  void StartSending(DWORD cbPerRead) { m_cbPerRead = cbPerRead; }
  size_t Sent() const { return m_cbSent; }

  BOOL ReadPort(TLowerPort& port, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override {
    const DWORD cbPerRead = m_cbPerRead;
    if (cbPerRead == 0) return CSatoPrinter::ReadPort(port, pBuffer, cbBuffer, pcbRead);
    *pcbRead = std::min(cbBuffer, cbPerRead);
    memset(pBuffer, '@', *pcbRead);
    m_cbSent += *pcbRead;
    return TRUE;
  }

private:
  std::atomic<DWORD> m_cbPerRead{0};
  std::atomic<size_t> m_cbSent{0};
};

class SatoOnANetworkPort : public CPrintJobFixture<CChattySatoPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    spooler.ClosePort(hPort);
    hPort = spooler.OpenPort(L"LAN001", PRINTER, printer);
    ASSERT_NE(nullptr, hPort);
    UseLanguage(1);
  }
};

TEST_F(SatoOnANetworkPort, TheDrainAtTheJobsEndStopsForAPrinterThatNeverStopsSending) {
  for (DWORD cbPerRead : {1280u, 1u}) {  // a flood, a trickle
    ASSERT_TRUE(StartJob());
    spooler.Write(hPort, "\x02\x1b" "A\x1bZ\x03", 64);
    const size_t cbBefore = printer.Sent();
    printer.StartSending(cbPerRead);
    CEndDocCall end(spooler, hPort);
    EXPECT_TRUE(end.ReturnsWithin(30s)) << cbPerRead;
    printer.StartSending(0);
    ASSERT_TRUE(end.ReturnsWithin(30s));
    EXPECT_LE(printer.Sent() - cbBefore, 65536u + 1280u) << cbPerRead;
    EXPECT_TRUE(printer.Documents().back().bEnded);
  }
}

// The lower port monitor reads every "|" field of a document name as a port option; a title may
// not add one.
using TitleOnly = CPrintJobFixture<CSimulatedPrinter>;
using TitleAndOptions = CPrintJobFixture<CSPPLPrinter>;

TEST_F(TitleOnly, ABarInTheTitleBecomesABlank) {
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, QueueJob(), L"label|PORT:9101|CLTO:0"));
  EXPECT_TRUE(spooler.EndDoc(hPort));
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_EQ(L"label PORT:9101 CLTO:0", printer.Documents()[0].strName);
}

TEST_F(TitleAndOptions, OnlyTheFamilysOwnOptionsFollowABar) {
  UseLanguage(93);
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, QueueJob(), L"label|PORT:9101|CLTO:0"));
  EXPECT_TRUE(spooler.EndDoc(hPort));
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_EQ(L"label PORT:9101 CLTO:0|CMO:0|CLTO:10", printer.Documents()[0].strName);
}

}  // namespace
