// Kiaro printers: the code tables and the library's result texts alone, and the real DLL with the
// stand-in of the printers' status library for queries, jobs and the maintenance utility's mutex.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "KiaroPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/kiaro/KiaroCodeTables.h"
#include "direct/kiaro/KiaroErrorText.h"
#include "direct/kiaro/TKiaroPrinterHandlerClass.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace DriverRecords;

// Name of the named mutex that stands for the maintenance utility holding the port; both mutex
// tests create or open it by this name, and the query's waiting depends on it.
const wchar_t MAINTENANCE_MUTEX[] = L"RudidAvodiDediviz.KiaroMaintenanceUtility";

// Codes in the library's own runs come back as a fixed name, some with a text in parentheses after
// it.
TEST(KiaroErrorText, TheLibraryNamesItsCodesAndTheSystemTheRest) {
  EXPECT_EQ(L"W_REOPEN_PORT", GetKiaroErrorText(0x30002058));
  EXPECT_EQ(L"INVALID_ARGUMENT (An argument is dirty)", GetKiaroErrorText(0x30000001));
  EXPECT_EQ(L"GENERALFUNC (The error by the general function)", GetKiaroErrorText(0x3000000A));
  EXPECT_EQ(L"D_BUFSIZE", GetKiaroErrorText(0x3000A002));
  EXPECT_EQ(L"B_GETBARPARAM", GetKiaroErrorText(0x30009010));
  // Between the library's runs, and outside them: the system's text.
  for (DWORD dwCode : {DWORD{0x30002036}, DWORD{ERROR_ACCESS_DENIED}}) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate pText, so it must be freed with
    // LocalFree; where the system has no message, pText stays null and the expected text is empty.
    LPWSTR pText = nullptr;
    const DWORD cch = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwCode,
        0, reinterpret_cast<LPWSTR>(&pText), 0, nullptr);
    const std::wstring strSystem = pText ? std::wstring(pText, cch) : L"";
    if (pText) LocalFree(pText);
    EXPECT_EQ(strSystem, GetKiaroErrorText(dwCode)) << dwCode;
  }
  // Keeps the loop above from passing on two empty strings: ERROR_ACCESS_DENIED must yield some
  // system text.
  EXPECT_FALSE(GetKiaroErrorText(ERROR_ACCESS_DENIED).empty());
}

// For ids 29 and 30, 0x3800 and 0x3A01 both give 1073 while 0x37FF and 0x3A02 give nothing, so
// both bounds belong to the row. The same code can differ by id: error 0x2001 is 1022 under 29 but
// 1500 under 38, and warning 0x0401 is 104 under 29 but 150 under 38.
TEST(KiaroCodeTables, ARowCoversTheCodesBetweenItsBounds) {
  const struct {
    DWORD dwId;
    bool bError;
    WORD wCode;
    SHORT nNumber;  // 0: no row
  } cases[] = {
      {29, true, 0x37FF, 0},     {29, true, 0x3800, 1073},  {30, true, 0x3A01, 1073},  {29, true, 0x3A02, 0},
      {29, true, 0x3601, 1045},  {29, true, 0x2801, 1045},  {29, true, 0x0102, 0},     {29, true, 0x2001, 1022},
      {38, true, 0x2001, 1500},  {40, true, 0x9200, 1510},  {40, true, 0x92FF, 1510},  {40, true, 0x9300, 0},
      {29, false, 0x0EFF, 0},    {29, false, 0x0F00, 123},  {30, false, 0x0FFF, 123},  {29, false, 0x1000, 0},
      {38, false, 0x0401, 150},  {29, false, 0x0401, 104},  {40, false, 0x0501, 123},  {40, false, 0x0500, 0},
  };
  for (const auto& c : cases) {
    // value_or(0) folds "no row" into the 0 that the cases table uses for it.
    const std::optional<SHORT> nNumber =
        c.bError ? GetKiaroErrorNumber(c.dwId, c.wCode) : GetKiaroWarningNumber(c.dwId, c.wCode);
    EXPECT_EQ(c.nNumber, nNumber.value_or(0)) << c.dwId << (c.bError ? " error " : " warning ") << c.wCode;
  }
}

// The driver's embedded command 8 pauses the job for its number of milliseconds; the family knows
// no other command.
TEST(KiaroHandler, DriverCommandEightPausesTheJob) {
  // The fake system records sleeps instead of taking them, so the pause can be checked without
  // waiting.
  TTestHandler<TKiaroPrinterHandlerClass> test{29};
  EXPECT_EQ(1u, test.pHandler->HandleDriverCommand(8, 250));
  EXPECT_EQ(std::vector<DWORD>{250}, test.pSystem->m_vecSleeps);
  // An unknown command returns 0 and adds no sleep, so the count stays at one.
  EXPECT_EQ(0u, test.pHandler->HandleDriverCommand(7, 250));
  EXPECT_EQ(1u, test.pSystem->m_vecSleeps.size());
  EXPECT_EQ(1u, test.pHandler->UseStartDocPortRetry());
}

// Passing -1 as the length makes cb count the terminating null. The string is sized cb - 1, and
// the second call writes its null into std::string's own terminator slot. An empty input gives cb
// 1 and an empty string.
std::string Utf8(const std::wstring& strText) {
  const int cb = WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string strResult(cb - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), -1, strResult.data(), cb, nullptr, nullptr);
  return strResult;
}

const std::wstring LIBRARY = BuildPath(CFLIB_STAND_IN);
const std::wstring LIBRARY_WITHOUT_MAINTENANCE = BuildPath(CFLIB_STAND_IN_WITHOUT_MAINTENANCE);

// The printer takes the job; each write's size is kept.
class CKiaroJobPrinter : public CKiaroPrinter {
public:
  // Returns a copy taken under the lock, so a caller can read it while OnReceived is still adding
  // writes.
  std::vector<size_t> Writes() const {
    std::lock_guard<std::mutex> lock(m_mtxWrites);
    return m_vecWrites;
  }

protected:
  // Only non-empty receipts are counted, so Writes lists the sizes of writes that carried bytes.
  // The lock is released before the base class records the bytes for Received.
  void OnReceived(const std::string& strBytes) override {
    {
      std::lock_guard<std::mutex> lock(m_mtxWrites);
      if (!strBytes.empty()) m_vecWrites.push_back(strBytes.size());
    }
    CSimulatedPrinter::OnReceived(strBytes);
  }

private:
  mutable std::mutex m_mtxWrites;
  std::vector<size_t> m_vecWrites;
};

// The driver of the printer names the status library, "Kiaro OP.ini" with the model text and
// "Kiaro.ini", the library's scenario, among its dependent files.
class KiaroPrinter : public CPrintJobFixture<CKiaroJobPrinter> {
protected:
  // Every test starts with the full library and language id 29; tests that need another id or
  // library call UseLanguage or UseLibrary again.
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLibrary(LIBRARY);
    UseLanguage(29);
  }

  // The library's call log lives next to this path, with ".calls" appended.
  std::wstring ScenarioPath() const { return printer.ScenarioPath(); }
  // A new scenario for the library, and an empty call log.
  void Scenario(const std::string& strText) {
    printer.SetStatus(strText);
    // Deleting the log makes Calls() show only what the next query does; a missing file reads as
    // an empty list.
    DeleteFileW((ScenarioPath() + L".calls").c_str());
  }
  // The library reaches the driver only through the printer's dependent files in the spooler
  // model; UseLibrary(L"") leaves the driver without one, so no call is logged.
  void UseLibrary(const std::wstring& strLibrary) {
    spooler.Model().With([&](auto& printers) {
      printers[PRINTER].strManufacturer = CKiaroPrinter::MANUFACTURER;
      printers[PRINTER].vecDependentFiles = printer.DependentFiles(strLibrary);
    });
  }
  std::vector<std::string> Calls() const {
    std::ifstream file((ScenarioPath() + L".calls").c_str());
    std::vector<std::string> vecLines;
    for (std::string strLine; std::getline(file, strLine);) vecLines.push_back(strLine);
    return vecLines;
  }
  // rfind(strCall, 0) == 0 is a prefix test, so a call can be matched without its arguments or
  // result, as in "CFTClosePortExp(0x1001)".
  bool Called(const std::string& strCall) const {
    const std::vector<std::string> vecCalls = Calls();
    return std::any_of(vecCalls.begin(), vecCalls.end(),
                       [&](const std::string& strLine) { return strLine.rfind(strCall, 0) == 0; });
  }
  // Expected log line for an open: the model text in UTF-8, the port, 0 and the scenario path,
  // followed by the returned handle; a handle of "0x0" marks a failed open.
  std::string OpenCall(const char* pszPort, const char* pszHandle) const {
    return std::string("CFTOpenPortSpExp(\"Kiaro VP-750 \xC3\xA9tiquette\", \"") + pszPort + "\", 0, \"" +
           Utf8(ScenarioPath()) + "\") = " + pszHandle;
  }
  // Zero ends the list, so this yields the block's numbers up to the first empty slot, the status
  // code first.
  static std::vector<SHORT> Numbers(const TPrinterStatus& status) {
    std::vector<SHORT> vecNumbers;
    for (SHORT nCode : status.anNativeCodes) {
      if (nCode == 0) break;
      vecNumbers.push_back(nCode);
    }
    return vecNumbers;
  }
  // Settings and job-information records put ahead of the job's data, as the driver writes them.
  static std::string Records() { return SettingsRecord({}) + JobInformationRecord(1, 1, 0); }
};

// The library's eight levels 11 to 88 appear at awLevels[3..7] as 22, 33, 44, 11, 55: the first
// level comes after the next three. The log shows exactly one open, one read, one close and an
// unload, and GetModuleHandleW returning null shows the DLL is freed.
TEST_F(KiaroPrinter, AQueryLoadsTheDriversLibraryReadsOneRecordAndFreesIt) {
  Scenario("main=2\nlevels=11 22 33 44 55 66 77 88\n");
  const TPrinterStatus status = Block();
  EXPECT_EQ(2, status.nStatusCode);
  const std::vector<WORD> vecLevels(status.awLevels + 3, status.awLevels + 8);
  EXPECT_EQ((std::vector<WORD>{22, 33, 44, 11, 55}), vecLevels);
  EXPECT_EQ((std::vector<std::string>{OpenCall("USB001", "0x1001"),
                                      "CFTGetPrinterStatusExp(0x1001, size 88, levels, clear) = 0x0",
                                      "CFTClosePortExp(0x1001)", "unloaded"}),
            Calls());
  EXPECT_EQ(nullptr, GetModuleHandleW(LIBRARY.c_str()));
}

// The case table traces the rules. A table number replaces the state, and codes without a row are
// skipped: "errors=0x0102 0x2801" gives 1045 from 0x2801 alone. Warnings count only when bit 31 of
// main is set: 0x80000003 with 0x0401 under id 38 gives {3, 150}, while plain 3 gives {3}. States
// 0 and 12 read as -1.
TEST_F(KiaroPrinter, TheRecordGivesTheStatusCodeAndTheStatusNumbers) {
  const struct {
    DWORD dwId;
    const char* pszScenario;
    LONG nStatusCode;
    std::vector<SHORT> vecNumbers;  // the block's, the status code put first
  } cases[] = {
      {29, "main=4", -3, {-3}},
      {29, "main=10\nerrors=0x2001", 1022, {1022}},
      {38, "main=0x80000003\nwarnings=0x0401", 3, {3, 150}},  // the state itself is not listed
      {29, "main=10\nerrors=0x3601", 1045, {1045}},
      {29, "main=10\nerrors=0x0102 0x2801", 1045, {1045}},  // no row covers 0x0102
      // An error state whose codes no table lists keeps the state: it never reads as ready.
      {29, "main=10\nerrors=0x0102", 10, {10}},
      {40, "main=11\nerrors=0x9300 0x0001", 11, {11}},
      {38, "main=10", 10, {10}},
      {40, "main=11\nerrors=0x2001 0x9100", 1500, {1500, 1509}},
      {29, "main=7\nfurther=0x0077 0x0078", 7, {7, 0x77, 0x78}},
      {29, "main=3\nwarnings=0x0401", 3, {3}},  // warnings count only with bit 31
      {30, "main=0x8000000A\nerrors=0x2001\nwarnings=0x0F10", 1022, {1022, 123}},
      {29, "main=0", -1, {-1}},
      {29, "main=12", -1, {-1}},
  };
  for (const auto& c : cases) {
    // Each case switches the language, and Scenario clears the log, so every case starts fresh.
    UseLanguage(c.dwId);
    Scenario(c.pszScenario);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.nStatusCode, status.nStatusCode) << c.pszScenario;
    EXPECT_EQ(c.vecNumbers, Numbers(status)) << c.pszScenario;
  }
}

TEST_F(KiaroPrinter, APortToReopenIsClosedOpenedWithTheSameTextsAndReadAgain) {
  Scenario("main=5\nreopen-once=1\n");
  EXPECT_EQ(5, Block().nStatusCode);
  // The first read returns 0x30002058, named W_REOPEN_PORT by the error-text test. The handler
  // closes the port, opens it again with the same texts (handle 0x1002) and reads the record
  // again.
  EXPECT_EQ((std::vector<std::string>{OpenCall("USB001", "0x1001"),
                                      "CFTGetPrinterStatusExp(0x1001, size 88, levels, clear) = 0x30002058",
                                      "CFTClosePortExp(0x1001)", OpenCall("USB001", "0x1002"),
                                      "CFTGetPrinterStatusExp(0x1002, size 88, levels, clear) = 0x0",
                                      "CFTClosePortExp(0x1002)", "unloaded"}),
            Calls());

  // A reopening that fails: the record is asked for once more, with no port.
  Scenario("main=5\nreopen-once=1\nreopen=fail\n");
  // The reopen returns handle 0x0, but the record is still asked for with that handle and no close
  // follows; state 5 still comes through.
  EXPECT_EQ(5, Block().nStatusCode);
  EXPECT_EQ((std::vector<std::string>{OpenCall("USB001", "0x1001"),
                                      "CFTGetPrinterStatusExp(0x1001, size 88, levels, clear) = 0x30002058",
                                      "CFTClosePortExp(0x1001)", OpenCall("USB001", "0x0"),
                                      "CFTGetPrinterStatusExp(0x0, size 88, levels, clear) = 0x0", "unloaded"}),
            Calls());
}

// Three ways of not reaching the printer all give -1: no library (nothing logged), a failed open
// (only the open and the unload), and a non-zero read result, after which the opened port is still
// closed.
TEST_F(KiaroPrinter, APrinterTheLibraryDoesNotReachGivesMinusOne) {
  UseLibrary(L"");
  TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  EXPECT_TRUE(Calls().empty());

  UseLibrary(LIBRARY);
  Scenario("open=fail\n");
  status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ((std::vector<std::string>{OpenCall("USB001", "0x0"), "unloaded"}), Calls());

  Scenario("main=2\nresult=0x30008009\n");
  status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  EXPECT_TRUE(Called("CFTClosePortExp(0x1001)"));
}

TEST_F(KiaroPrinter, TheReportOfAPrinterNotReachedSaysSoAsTheBlockDoes) {
  UseLibrary(L"");
  const JsonDocument report = ParseReport(
      ReportText(spooler, hPort, LR"({"version":1,"responseType":"status3","clearCacheTimeout":0})"));
  ASSERT_FALSE(report.HasParseError());
  EXPECT_STREQ(L"error", report[L"overallStatus"].GetString());
}

// The printer in its error state with codes no table lists: no "ok" in the report.
TEST_F(KiaroPrinter, TheReportOfAnErrorStateWithUnlistedCodesIsNoReadyPrinter) {
  Scenario("main=10\nerrors=0x0102\n");
  EXPECT_EQ(L"error", OverallStatus(spooler, hPort, FULL_STATUS));
}

// The smallest block size is answered successfully without loading the library; the empty log
// proves it.
TEST_F(KiaroPrinter, TheFirstBlockVersionAsksNothing) {
  const CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, L"QVMGetStatus", PRINTER_STATUS_SIZES[0]);
  EXPECT_TRUE(answer.bResult);
  EXPECT_TRUE(Calls().empty());
}

// Whether the maintenance reply stops the job depends on the id: under 40, "X" stops and "W" does
// not; under 29, it is the other way round. A stopped job fails with ERROR_WRITE_FAULT and its
// label data never reaches the printer.
TEST_F(KiaroPrinter, AMaintenanceReplyOfAnotherModelOrAnErrorStopsTheJob) {
  const struct {
    DWORD dwId;
    const std::wstring& strLibrary;
    const char* pszScenario;
    bool bStopped;
  } cases[] = {
      {40, LIBRARY, "main=2\nmaintenance=X", true},
      {40, LIBRARY, "main=2\nmaintenance=W", false},
      {29, LIBRARY, "main=2\nmaintenance=W", true},
      {29, LIBRARY, "main=2\nmaintenance=X", false},
      {38, LIBRARY, "main=2\nmaintenance=W", true},
      {30, LIBRARY, "main=2\nmaintenance=X", true},
      // Maintenance information that cannot be read does not count against the printer.
      {40, LIBRARY_WITHOUT_MAINTENANCE, "main=2", false},
      {40, LIBRARY, "main=2\nmaintenance-result=0x30007002", false},
      {29, LIBRARY, "main=10\nerrors=0x2001\nmaintenance=X", true},
      // Printing (-3) and a printer not reached (-1) are no errors.
      {29, LIBRARY, "main=4\nmaintenance=X", false},
      {29, LIBRARY, "open=fail", false},
  };
  for (const auto& c : cases) {
    UseLanguage(c.dwId);
    UseLibrary(c.strLibrary);
    Scenario(c.pszScenario);
    // The printer keeps everything it received across cases, so only the bytes after this mark
    // belong to this job.
    const size_t cbBefore = printer.Received().size();
    const TJobRun run = RunJob(Records() + "LABELDATA");
    const std::string strReceived = printer.Received().substr(cbBefore);
    EXPECT_EQ(c.bStopped, !run.outcome.bResult) << c.dwId << " " << c.pszScenario;
    EXPECT_EQ(c.bStopped, strReceived.find("LABELDATA") == std::string::npos) << c.dwId << " " << c.pszScenario;
    if (c.bStopped) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), run.outcome.dwError) << c.dwId << " " << c.pszScenario;
    }
  }
  // The maintenance information is asked for as the library wants it.
  UseLanguage(40);
  UseLibrary(LIBRARY);
  Scenario("main=2\nmaintenance=X");
  RunJob(Records() + "LABELDATA");
  EXPECT_TRUE(Called("CFTReceiveMaintenanceExp(0x1001, 0x2120000, 0, clear, 255, 1) = 0x0"));
}

// Of the 600000 bytes, Write sends two full packets of 262144 and holds the remaining 75712 until
// EndDoc. The records add nothing to these sizes. The job is marked sent and last page ejected but
// not deleted, so it stays in the queue.
TEST_F(KiaroPrinter, AUsbJobGoesOutInPacketsOf256KAndStaysInTheQueueAsPrinted) {
  const std::string strData(600000, 'L');
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, Records() + strData);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ((std::vector<size_t>{262144, 262144}), printer.Writes());
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ((std::vector<size_t>{262144, 262144, 600000 - 2 * 262144}), printer.Writes());
  const std::vector<DWORD> vecCommands = spooler.Model().GetJob(PRINTER, dwJobId).vecCommands;
  EXPECT_NE(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_NE(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_EQ(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), JOB_CONTROL_DELETE));
}

TEST_F(KiaroPrinter, ANetworkJobGoesOutInPacketsOf1KAndIsDeletedAtItsEnd) {
  // The port is reopened as LAN_1 so the handler takes its network path.
  spooler.ClosePort(hPort);
  hPort = spooler.OpenPort(L"LAN_1", PRINTER, printer);
  ASSERT_NE(nullptr, hPort);
  const TJobRun run = RunJob(Records() + std::string(3000, 'L'));
  EXPECT_TRUE(run.outcome.bResult);
  // 3000 bytes in packets of 1024 give 1024, 1024 and 952.
  EXPECT_EQ((std::vector<size_t>{1024, 1024, 952}), printer.Writes());
  const std::vector<DWORD> vecCommands = spooler.Model().GetJob(PRINTER, run.dwJobId).vecCommands;
  EXPECT_NE(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), JOB_CONTROL_DELETE));
  EXPECT_TRUE(Called(OpenCall("LAN_1", "0x1001")));
}

// The maintenance utility holds the port: the query waits for it a while, then opens anyway.
TEST_F(KiaroPrinter, AQueryWaitsAboutOneAndAHalfSecondsForTheMaintenanceUtility) {
  // Manual-reset events let the test know the thread holds the mutex before it starts timing, and
  // release the mutex only after the query's time has been measured.
  HANDLE hHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread utility([&] {
    HANDLE hMutex = CreateMutexW(nullptr, TRUE, MAINTENANCE_MUTEX);
    SetEvent(hHeld);
    WaitForSingleObject(hRelease, 20000);
    ReleaseMutex(hMutex);
    CloseHandle(hMutex);
  });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hHeld, 10000));
  const ULONGLONG qwStart = GetTickCount64();
  const TPrinterStatus status = Block();
  const ULONGLONG qwElapsed = GetTickCount64() - qwStart;
  SetEvent(hRelease);
  utility.join();
  // At least 1400 ms shows the query waited. Status 2 and the logged open show it then went on
  // while the mutex was still held.
  EXPECT_GE(qwElapsed, 1400u);
  EXPECT_EQ(2, status.nStatusCode);
  EXPECT_TRUE(Called(OpenCall("USB001", "0x1001")));
  CloseHandle(hHeld);
  CloseHandle(hRelease);
}

// The maintenance utility asks for the port while a query has it: it gets it when the port closes.
TEST_F(KiaroPrinter, TheMaintenanceUtilityGetsThePortWhenTheQueryEnds) {
  // The process id in the event names keeps parallel test processes apart. The library's open
  // signals strOpened and then waits for strAsking, so the utility asks for the mutex while the
  // port is open.
  const std::string strSuffix = std::to_string(GetCurrentProcessId());
  const std::string strOpened = "KiaroPortOpened-" + strSuffix, strAsking = "KiaroUtilityAsking-" + strSuffix;
  HANDLE hOpened = CreateEventA(nullptr, TRUE, FALSE, strOpened.c_str());
  HANDLE hAsking = CreateEventA(nullptr, TRUE, FALSE, strAsking.c_str());
  // The library's open waits until the utility has the mutex open and is about to wait for it.
  Scenario("main=2\nsignal=" + strOpened + "\nawait=" + strAsking + "\n");
  std::atomic<DWORD> dwWait{WAIT_FAILED};
  std::atomic<bool> bClosedFirst{false};
  std::thread utility([&] {
    if (WaitForSingleObject(hOpened, 20000) != WAIT_OBJECT_0) return;
    HANDLE hMutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, MAINTENANCE_MUTEX);
    SetEvent(hAsking);
    if (!hMutex) return;
    dwWait = WaitForSingleObject(hMutex, 10000);
    // Read once the utility holds the mutex: the close must already be logged, which shows the
    // query kept the mutex until the port closed.
    bClosedFirst = Called("CFTClosePortExp(0x1001)");
    if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) ReleaseMutex(hMutex);
    CloseHandle(hMutex);
  });
  EXPECT_EQ(2, Block().nStatusCode);
  utility.join();
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), dwWait.load());
  EXPECT_TRUE(bClosedFirst);
  CloseHandle(hOpened);
  CloseHandle(hAsking);
}

}  // namespace
