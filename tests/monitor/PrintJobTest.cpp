// Print jobs through the real DLL: the spooler stand-in prints to the simulated printer.

#include "DriverDevmode.h"
#include "DriverRecords.h"
#include "PortContext.h"
#include "PrintJobFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

namespace {

using namespace DriverRecords;

// Printer data with ESC bytes here and there but without any marker ("#" never occurs).
std::string PrinterData(size_t cbSize) {
  // The fixed seed makes the data the same on every run, so a failure can be repeated. Each 32-bit
  // draw is cut to one char, so ESC bytes turn up among the others.
  std::mt19937 random(7);
  std::string strData(cbSize, '\0');
  for (char& ch : strData) {
    // A "#" is swapped for "$" so that random bytes never look like part of a marker.
    ch = static_cast<char>(random());
    if (ch == '#') ch = '$';
  }
  return strData;
}

TEST_F(PrintJob, EachDevmodeLayoutOpensTheLowerDocument) {
  CDriverDevmode layoutB(400, "VORNGDI  ");
  // The layout-B DEVMODE is 400 bytes and carries language 37 in a DWORD placed 200 bytes before
  // its end.
  layoutB.LayoutB(10, 20, 150, 3).Put(layoutB.End() - 200, DWORD(37));
  const std::vector<BYTE> devmodes[] = {CDriverDevmode(200, "VORNLbl64").LayoutA(0).Bytes(), layoutB.Bytes(),
                                        CDriverDevmode(200, "VORNZDNZP").LayoutA(37).Bytes()};
  // Each layout must yield exactly one started and ended lower document named after the job, so
  // three layouts give three documents.
  for (const auto& devmode : devmodes) {
    SetDevmode(devmode);
    EXPECT_TRUE(StartJob());
    EXPECT_TRUE(spooler.EndDoc(hPort));
  }
  ASSERT_EQ(3u, printer.Documents().size());
  for (const auto& document : printer.Documents()) {
    EXPECT_EQ(L"Labels", document.strName);
    EXPECT_TRUE(document.bEnded);
  }
}

TEST_F(PrintJob, WithoutALanguageIdThereIsNoJobAndWritesFailWithoutACode) {
  // A DEVMODE that is missing altogether (size 0, null) and one whose id is 0xFFFFFFFF both leave
  // the port without a language.
  for (const auto& devmode : {CDriverDevmode(0, nullptr).Bytes(), CDriverDevmode(200).LayoutA(0xFFFFFFFF).Bytes()}) {
    SetDevmode(devmode);
    EXPECT_FALSE(StartJob());
    // The error is set before the write. Seeing 4242 again afterwards shows the failed write set
    // no code of its own.
    SetLastError(4242);
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, "data");
    EXPECT_FALSE(outcome.bResult);
    EXPECT_EQ(4242u, outcome.dwError);
  }
  EXPECT_TRUE(printer.Documents().empty());
}

TEST_F(PrintJob, The129thLanguageOnAPortGetsNoHandler) {
  // Ids 0 to 127 each add a handler to the port, 128 in all, which fills the table.
  for (DWORD dwId = 0; dwId < 128; ++dwId) {
    SetDevmode(CDriverDevmode(200).LayoutA(dwId).Bytes());
    // A COT printer's document starts after its handshake: BEL, then its info, status and buffer size.
    if (dwId == 33 || dwId == 34) printer.QueueReply(CSimulatedPrinter::Whole("\x07\x01IX1\x04\x01SC00\x04\x01" "B1000\x04"));
    // Streaming the id on failure shows which language could not start.
    ASSERT_TRUE(StartJob()) << dwId;
    spooler.EndDoc(hPort);
  }
  SetDevmode(CDriverDevmode(200).LayoutA(128).Bytes());
  // Id 128 would be the 129th handler, so the job cannot start.
  EXPECT_FALSE(StartJob());
  // Id 5 already has a handler, so the count stays at 128 and printing still works.
  SetDevmode(CDriverDevmode(200).LayoutA(5).Bytes());
  EXPECT_EQ(128u, static_cast<TPortContext*>(hPort)->m_dwHandlerCount);
  EXPECT_TRUE(Print("ok", 2).bResult);
}

TEST_F(PrintJob, PlainJobsReachThePrinterExactlyInAnyWriteSize) {
  // A job of 1 MiB is sent once for each block size, from the whole job down to 7 bytes.
  const std::string strJob = PrinterData(1 << 20);
  for (size_t cbBlock : {size_t(1) << 20, size_t(65536), size_t(4096), size_t(1000), size_t(7)}) {
    // Each block size gets a fresh printer on a second port. That way Documents().at(0) is always
    // this block size's own document.
    CSimulatedPrinter target;
    HANDLE hOther = spooler.OpenPort(L"USB002", PRINTER, target);
    DWORD dwJobId = QueueJob();
    ASSERT_TRUE(spooler.StartDoc(hOther, PRINTER, dwJobId, L"Labels"));
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hOther, strJob, cbBlock);
    EXPECT_TRUE(spooler.EndDoc(hOther));
    spooler.ClosePort(hOther);
    EXPECT_TRUE(outcome.bResult) << cbBlock;
    // The monitor must report every byte as taken, and the printer must get exactly the same
    // bytes.
    EXPECT_EQ(strJob.size(), outcome.cbTaken) << cbBlock;
    EXPECT_TRUE(target.Documents().at(0).strData == strJob) << cbBlock;
  }
  const std::string strSmall = PrinterData(65536);
  // 64 KiB written one byte per call goes through the fixture's own port.
  Print(strSmall, 1);
  EXPECT_TRUE(printer.Documents().at(0).strData == strSmall);
}

TEST_F(PrintJob, MarkersAreFoundWhereverTheBlocksAreCut) {
  const std::string strData = PrinterData(3000);
  // The settings record and the dropped markers, with their payloads, never reach the printer. The
  // short marker leaves "\x1b##" in the printer's data, and a trailing lone ESC is passed on
  // unchanged.
  const std::string strJob = SettingsRecord({}) + "A\x1b" "B" + DroppedMarker("dropped payload") + "CD\x1b" +
                             ShortMarker() + "EF" + strData + DroppedMarker("") + "\x1b";
  const std::string strExpected = "A\x1b" "BCD\x1b\x1b##EF" + strData + "\x1b";
  // Block sizes from 1 to 80 cut the record and the markers at every position they have.
  for (size_t cbBlock = 1; cbBlock <= 80; ++cbBlock) {
    CSimulatedPrinter target;
    HANDLE hOther = spooler.OpenPort(L"USB002", PRINTER, target);
    ASSERT_TRUE(spooler.StartDoc(hOther, PRINTER, QueueJob(), L"Labels"));
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hOther, strJob, cbBlock);
    spooler.EndDoc(hOther);
    spooler.ClosePort(hOther);
    // Bytes the monitor drops still count as taken, so cbTaken is the whole job's size even though
    // the printer gets fewer bytes.
    EXPECT_EQ(strJob.size(), outcome.cbTaken) << cbBlock;
    EXPECT_TRUE(target.Documents().at(0).strData == strExpected) << "block size " << cbBlock;
  }
  // The whole settings record in one block, and the rest after it.
  Print(strJob, SettingsRecord({}).size());
  EXPECT_TRUE(printer.Documents().at(0).strData == strExpected);
}

TEST_F(PrintJob, AJobEndsWithTheSpoolerJobMarkedPrinted) {
  DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  spooler.Write(hPort, "^XA^XZ");
  ASSERT_TRUE(spooler.EndDoc(hPort));
  // The job gets exactly these two commands, in this order, and no others.
  EXPECT_EQ((std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER, JOB_CONTROL_LAST_PAGE_EJECTED}),
            spooler.Model().GetJob(PRINTER, dwJobId).vecCommands);
  // After EndDoc the port has no documents left open.
  EXPECT_EQ(0u, static_cast<TPortContext*>(hPort)->m_dwOpenDocuments);
}

TEST_F(PrintJob, ClosingAPortWithAJobOpenEndsOneLowerDocument) {
  ASSERT_TRUE(StartJob());
  spooler.Write(hPort, "^XA^XZ");
  EXPECT_TRUE(spooler.ClosePort(hPort));
  // Closing the port with a job still open ends the lower document exactly once.
  EXPECT_EQ(1, printer.EndDocCount());
  // The port is opened again so that TearDown has a valid handle to close.
  hPort = spooler.OpenPort(L"USB001", PRINTER, printer);  // for TearDown
}

TEST_F(PrintJob, AFailingPortIsForgivenTenTimesThenTheWriteFailsWith29) {
  // Eleven failures in a row: the first ten are retried, and the eleventh ends the write.
  printer.FailNextWrites(11, ERROR_GEN_FAILURE);
  ASSERT_TRUE(StartJob());
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, "^XA^XZ");
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(29u, outcome.dwError);
  EXPECT_EQ(11, outcome.nCalls);
  EXPECT_EQ(0u, outcome.cbTaken);
  spooler.EndDoc(hPort);
}

TEST_F(PrintJob, TenEmptyWritesStopTheSending) {
  // The printer accepts no bytes on any write.
  printer.LimitWrites(0);
  ASSERT_TRUE(StartJob());
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, "^XA^XZ", 65536, 1);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(0u, outcome.cbTaken);
  // The monitor stops after ten writes that took nothing, and it still reports success with 0
  // bytes taken.
  EXPECT_EQ(10, printer.WriteCount());
  // The limit is lifted again before the job is ended.
  printer.LimitWrites(MAXDWORD);
  spooler.EndDoc(hPort);
}

TEST_F(PrintJob, AFailingLowerStartTellsTheJobThereIsNoConnection) {
  printer.FailNextStartDocs(1, ERROR_NOT_CONNECTED);
  DWORD dwJobId = QueueJob();
  EXPECT_FALSE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  // A job whose lower start fails shows exactly one status text, and no document is counted as
  // open.
  EXPECT_EQ(std::vector<std::wstring>{L"Error - No connection"}, spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts);
  EXPECT_EQ(0u, static_cast<TPortContext*>(hPort)->m_dwOpenDocuments);
}

TEST_F(PrintJob, WritesWhileTheJobIsStartingAreBusy) {
  printer.HoldStartDoc();
  DWORD dwJobId = QueueJob();
  // The start runs on its own thread because the printer holds it until ReleaseStartDoc is called.
  std::thread starter([&] { spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"); });
  // The write is sent only once the start is known to be held, so it lands in the middle of the
  // start.
  ASSERT_TRUE(printer.WaitUntilStartDocHeld(5000));
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, "data");
  printer.ReleaseStartDoc();
  starter.join();
  EXPECT_FALSE(outcome.bResult);
  // A write during a start fails with 170 and is not queued. The start is released only after the
  // write has answered.
  EXPECT_EQ(170u, outcome.dwError);
  spooler.EndDoc(hPort);
}

// The driver's settings record switches the log on and job tracking writes job status files.
TEST_F(PrintJob, SettingsRecordSwitchesLoggingAndJobTrackingOn) {
  namespace fs = std::filesystem;
  // The log folder name includes the process id, so that test programs running side by side do not
  // share it.
  const std::wstring strLogFolder = L"PrintJobTest\\" + std::to_wstring(GetCurrentProcessId());
  char szTemp[MAX_PATH];
  GetTempPathA(MAX_PATH, szTemp);
  const std::string strStatusFolder = std::string(szTemp) + "jobstatus-" + std::to_string(GetCurrentProcessId());
  // Clears files left in the status folder by an earlier process that had the same id.
  fs::remove_all(strStatusFolder);  // what a stopped process of the same id left
  fs::create_directories(strStatusFolder);

  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.strLogFolder = strLogFolder;
  settings.strJobStatusFolder = strStatusFolder;
  // The settings record comes first and switches logging and tracking on. The job information
  // record then gives the job the number 42.
  Print(SettingsRecord(settings) + JobInformationRecord(42, 3, 1) + "^XA^XZ", 65536);

  const fs::path logFolder = fs::path(L"C:\\ProgramData\\Drivers\\Logs") / strLogFolder;
  // The log lands under the fixed root, then the given folder, then the printer's name.
  const fs::path logFile = logFolder / PRINTER / L"main.log";
  EXPECT_TRUE(fs::exists(logFile)) << logFile.string();
  bool bJob42 = false;
  for (const auto& entry : fs::directory_iterator(strStatusFolder)) {
    std::string strName = entry.path().filename().string();
    // Each job status file's name must begin with "TEM".
    EXPECT_EQ("TEM", strName.substr(0, 3));
    FILE* pFile = _wfopen(entry.path().c_str(), L"rb");
    BYTE abHeader[76] = {};
    fread(abHeader, 1, sizeof(abHeader), pFile);
    fclose(pFile);
    DWORD dwJobNumber = 0;
    // The job number is read from bytes 72 to 75 of each file's header.
    memcpy(&dwJobNumber, abHeader + 72, 4);
    bJob42 |= dwJobNumber == 42;
  }
  EXPECT_TRUE(bJob42);
  // The two records never reach the printer; only "^XA^XZ" does.
  EXPECT_EQ("^XA^XZ", printer.Documents().at(0).strData);
  fs::remove_all(strStatusFolder);
  fs::remove_all(logFolder);  // only this process's: the log root is the whole prefix's
}

}  // namespace
