// The status application's private protocol through the real DLL.

#include "DriverRecords.h"
#include "PortContext.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "SLCSPrinter.h"
#include "TPortHandlerClass.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

using PrivateProtocol = PrintJob;

TEST_F(PrivateProtocol, StatusBlocksInEveryVersionAndTheSizeQuestion) {
  // Five of these sizes are block versions; 1000 is larger than a whole block. For each, the
  // answer is min(size, 838) bytes and begins with that size as a DWORD.
  for (DWORD cbBlock : {48u, 88u, 124u, 292u, 838u, 1000u}) {
    CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, L"QVMGetStatus", cbBlock);
    ASSERT_TRUE(answer.bResult) << cbBlock;
    const DWORD cbExpected = std::min<DWORD>(cbBlock, 838);
    EXPECT_EQ(cbExpected, answer.cbReturned);
    DWORD cbSize = 0;
    memcpy(&cbSize, answer.strOutput.data(), 4);
    EXPECT_EQ(cbExpected, cbSize);
    LONG nStatusCode = 0;
    memcpy(&nStatusCode, answer.strOutput.data() + offsetof(TPrinterStatus, nStatusCode), 4);
    // The fixture's DEVMODE names language 0, whose handler never asks the printer, so the status
    // code is -6.
    EXPECT_EQ(-6, nStatusCode) << "the generic handler never asks: no status yet";
  }
  // 100 bytes is not the size of any block version. The call still succeeds, reports 838 as the
  // size needed and leaves the output all zeros.
  CSpoolerStandIn::TDataAnswer question = spooler.GetPrinterData(hPort, L"QVMGetStatus", 100);
  EXPECT_TRUE(question.bResult);
  EXPECT_EQ(838u, question.cbReturned);
  EXPECT_EQ(std::string(100, '\0'), question.strOutput);  // nothing written

  // Without a language in the DEVMODE the exact command has no handler to ask.
  SetDevmode(CDriverDevmode(0, nullptr).Bytes());
  // With no language, the exact "QVMGetStatus" command has no handler to send it to and fails.
  EXPECT_FALSE(spooler.GetPrinterData(hPort, L"QVMGetStatus", 838).bResult);
  // A language name behind the command chooses the handler: a ZPL printer, asked with ~HS.
  printer.Answer("~HS\r\n", CSimulatedPrinter::Whole("\x02" "030,0,0,1245,000,0,0,0,000,0,0,0\x03\r\n"
                                                     "\x02" "001,0,0,0,1,2,0,0,00000000,1,000\x03\r\n"
                                                     "\x02" "1234,0\x03\r\n"));
  // The "ZPL" ending picks a handler of its own. The printer's three framed lines answer its ~HS
  // query.
  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMGetStatusZPL", 838).bResult);
  auto* pContext = static_cast<TPortContext*>(hPort);
  // The handler for the named language was just created, so it is the last entry in the port's
  // table, and its id is 13.
  EXPECT_EQ(13u, pContext->m_apHandlers[pContext->m_dwHandlerCount - 1]->GetId());
}

TEST_F(PrivateProtocol, SmallCommands) {
  CSpoolerStandIn::TDataAnswer check = spooler.GetPrinterData(hPort, L"QVMCheck", 16);
  EXPECT_TRUE(check.bResult);
  // "QVMCheck" succeeds with no bytes returned, and "QVMInternalStatus" answers "0" while the port
  // is idle.
  EXPECT_EQ(0u, check.cbReturned);
  EXPECT_EQ("0", spooler.GetPrinterData(hPort, L"QVMInternalStatus", 16).strOutput);

  CSpoolerStandIn::TDataAnswer unknown = spooler.GetPrinterData(hPort, L"QVMNoSuchCommand", 64);
  EXPECT_FALSE(unknown.bResult);
  EXPECT_EQ(87u, unknown.dwError);
  // "QVMCloseDoc" is refused with 87 when it is given no output room.
  EXPECT_EQ(87u, spooler.GetPrinterData(hPort, L"QVMCloseDoc", 0).dwError);  // needs an output
}

TEST_F(PrivateProtocol, ADocumentOfTheApplicationCarriesPassThroughBothWays) {
  printer.Answer("ABC", CSimulatedPrinter::Whole("OK"));
  CSpoolerStandIn::TDataAnswer open = spooler.GetPrinterData(hPort, L"QVMOpenDoc", 32);
  EXPECT_TRUE(open.bResult);
  // Opening the application's document moves the internal status to "3".
  EXPECT_EQ("QVMOpenOk", open.strOutput);
  EXPECT_EQ("3", spooler.GetPrinterData(hPort, L"QVMInternalStatus", 16).strOutput);

  // The text after "QVMPassThroughEx" is sent to the printer, and the printer's reply "OK" comes
  // back as the answer.
  CSpoolerStandIn::TDataAnswer ex = spooler.GetPrinterData(hPort, L"QVMPassThroughExABC", 64);
  EXPECT_TRUE(ex.bResult);
  EXPECT_EQ("OK", ex.strOutput);
  printer.QueueReply(CSimulatedPrinter::Whole("hello"));
  // "QVMReadData" returns the bytes the printer has queued, without sending anything.
  EXPECT_EQ("hello", spooler.GetPrinterData(hPort, L"QVMReadData", 64).strOutput);

  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMCloseDoc", 32).bResult);
  EXPECT_EQ("0", spooler.GetPrinterData(hPort, L"QVMInternalStatus", 16).strOutput);
  ASSERT_EQ(1u, printer.Documents().size());
  // The application's document reaches the printer as "SettingsDoc" and holds only the
  // pass-through bytes.
  EXPECT_EQ(L"SettingsDoc", printer.Documents()[0].strName);
  EXPECT_EQ("ABC", printer.Documents()[0].strData);
  EXPECT_TRUE(printer.Documents()[0].bEnded);

  // With "Port" a pass-through opens and ends a document of its own.
  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMPassThroughPortX", 64).bResult);
  ASSERT_EQ(2u, printer.Documents().size());
  EXPECT_EQ("X", printer.Documents()[1].strData);
  EXPECT_TRUE(printer.Documents()[1].bEnded);
  // Without it, and without a document, there is nothing to send into.
  CSpoolerStandIn::TDataAnswer idle = spooler.GetPrinterData(hPort, L"QVMPassThroughX", 32);
  EXPECT_TRUE(idle.bResult);
  // With no document open, the call still succeeds, but its answer text is the "QVMFailed" form
  // with code 1003.
  EXPECT_EQ("QVMFailed000000001003", idle.strOutput);
}

TEST_F(PrivateProtocol, FailuresAnswerWithTheirCode) {
  ASSERT_TRUE(StartJob());  // the port is busy with a job
  // While a job holds the port, the application can neither open a document nor pass bytes through
  // with "Port". Each refusal comes back as a "QVMFailed" text with its code.
  EXPECT_EQ("QVMFailed000000000110", spooler.GetPrinterData(hPort, L"QVMOpenDoc", 32).strOutput);
  EXPECT_EQ("QVMFailed000000000170", spooler.GetPrinterData(hPort, L"QVMPassThroughPortX", 32).strOutput);
  EXPECT_EQ("3", spooler.GetPrinterData(hPort, L"QVMInternalStatus", 16).strOutput) << "the job keeps the port";
  // Closing the application's document while a job runs succeeds and does not end the job. The
  // job's data then prints in full.
  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMCloseDoc", 32).bResult);  // leaves the job alone
  spooler.Write(hPort, "^XA^XZ");
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ("^XA^XZ", printer.Documents().at(0).strData);

  CSpoolerStandIn::TDataAnswer small = spooler.GetPrinterData(hPort, L"QVMPassThroughX", 16);
  // With 16 bytes of output instead of 32, the idle pass-through fails outright with 122 rather
  // than giving a text answer.
  EXPECT_FALSE(small.bResult);
  EXPECT_EQ(122u, small.dwError);

  printer.FailNextStartDocs(1, ERROR_NOT_CONNECTED);
  // A failed lower start refuses the open with code 110 and sets the internal status back to "0".
  EXPECT_EQ("QVMFailed000000000110", spooler.GetPrinterData(hPort, L"QVMOpenDoc", 32).strOutput);
  EXPECT_EQ("0", spooler.GetPrinterData(hPort, L"QVMInternalStatus", 16).strOutput);
  EXPECT_EQ(0, printer.CloseCount()) << "the lower port stays open for every handler of the port";
  // The lower port stays open after the failure, so the next open succeeds.
  EXPECT_EQ("QVMOpenOk", spooler.GetPrinterData(hPort, L"QVMOpenDoc", 32).strOutput);
  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMCloseDoc", 32).bResult);
}

// The status application's progress word and cancel word of a file pass-through.
class CProgressMapping {
public:
  // An 8-byte mapping: word 0 is the percentage the monitor writes, and word 1 is the cancel flag
  // the application sets.
  explicit CProgressMapping(LPCWSTR pName) {
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, pName);
    m_pWords = static_cast<volatile DWORD*>(MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 8));
  }
  ~CProgressMapping() {
    UnmapViewOfFile(const_cast<DWORD*>(m_pWords));
    CloseHandle(m_hMapping);
  }
  DWORD Percentage() const { return m_pWords[0]; }
  void Cancel() { m_pWords[1] = 1; }

private:
  HANDLE m_hMapping;
  // The view is volatile, so every read and write goes to the shared memory itself and never to a
  // cached copy.
  volatile DWORD* m_pWords;
};

TEST_F(PrivateProtocol, AFilePassThroughReportsProgressAndCanBeCancelled) {
  char szPath[MAX_PATH];
  GetTempPathA(MAX_PATH, szPath);
  const std::string strFile = std::string(szPath) + "passthrough-" + std::to_string(GetCurrentProcessId()) + ".prn";
  const std::string strData(5 << 20, 'L');
  std::ofstream(strFile, std::ios::binary) << strData;
  const std::wstring strWideFile(strFile.begin(), strFile.end());
  // The mapping's name is built from the printer's name, with its space written as an underscore.
  CProgressMapping progress(L"Global\\Progress[Label_Printer]");

  ASSERT_EQ("QVMOpenOk", spooler.GetPrinterData(hPort, L"QVMOpenDoc", 32).strOutput);
  CSpoolerStandIn::TDataAnswer whole = spooler.GetPrinterData(hPort, L"QVMPassFileThrough" + strWideFile, 32);
  EXPECT_TRUE(whole.bResult);
  // A pass-through that runs to completion leaves the percentage at 100, and the whole 5 MiB file
  // reaches the open document.
  EXPECT_EQ(100u, progress.Percentage());
  EXPECT_EQ(strData.size(), printer.Documents().at(0).strData.size());

  // The cancel flag is set before the second pass begins. That pass fails with code 29.
  progress.Cancel();
  EXPECT_EQ("QVMFailed000000000029",
            spooler.GetPrinterData(hPort, L"QVMPassFileThrough" + strWideFile, 32).strOutput);
  // Both passes go into the same document. Since it holds less than two files' worth, the second
  // pass stopped early.
  EXPECT_LT(printer.Documents().at(0).strData.size(), 2 * strData.size());
  EXPECT_TRUE(spooler.GetPrinterData(hPort, L"QVMCloseDoc", 32).bResult);
  // After a cancelled pass-through, an ordinary job still prints exactly its data.
  Print("^XA^XZ", 65536);
  EXPECT_EQ("^XA^XZ", printer.Documents().back().strData);
  DeleteFileA(strFile.c_str());
}

TEST_F(PrivateProtocol, StatusQueriesAndPassThroughWhileJobsRun) {
  CSimulatedPrinter second;
  HANDLE hSecond = spooler.OpenPort(L"USB002", L"Label Printer", second);
  const std::string strJob(200000, 'J');
  std::atomic<bool> bJobsDone{false};
  // Five rounds, each printing one 200000-byte job on this port and one on a second port, with
  // different block sizes.
  std::thread jobs([&] {
    for (int i = 0; i < 5; ++i) {
      Print(strJob, 1000);
      DWORD dwJobId = QueueJob();
      spooler.StartDoc(hSecond, L"Label Printer", dwJobId, L"Labels");
      spooler.Write(hSecond, strJob, 777);
      spooler.EndDoc(hSecond);
    }
    bJobsDone = true;
  });
  std::vector<std::thread> vecQueries;
  std::atomic<int> nBadAnswers{0};
  for (int t = 0; t < 3; ++t) {
    // Three threads alternate status queries and one-byte pass-throughs on the first port until
    // the jobs are done.
    vecQueries.emplace_back([&] {
      while (!bJobsDone) {
        CSpoolerStandIn::TDataAnswer status = spooler.GetPrinterData(hPort, L"QVMGetStatus", 838);
        CSpoolerStandIn::TDataAnswer pass = spooler.GetPrinterData(hPort, L"QVMPassThroughPortP", 32);
        // Sent (the count of bytes written comes back), or refused while a job holds the port.
        const bool bPassWellFormed = pass.cbReturned == 1 || pass.strOutput == "QVMFailed000000000170";
        if (!status.bResult || status.cbReturned != 838 || !pass.bResult || !bPassWellFormed) ++nBadAnswers;
      }
    });
  }
  jobs.join();
  for (std::thread& query : vecQueries) query.join();
  EXPECT_EQ(0, nBadAnswers.load());
  // Job documents must arrive whole, so no pass-through byte was mixed into them. Every other
  // document holds only "P".
  for (const auto& document : printer.Documents())
    if (document.strName == L"Labels") {
      EXPECT_TRUE(document.strData == strJob);
    } else {
      EXPECT_EQ("P", document.strData);
    }
  for (const auto& document : second.Documents()) EXPECT_TRUE(document.strData == strJob);
  spooler.ClosePort(hSecond);
}

}  // namespace
