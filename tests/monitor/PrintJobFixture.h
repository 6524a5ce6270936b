#pragma once
// A port of the real DLL on a simulated printer, and a printer in the spooler stand-in whose
// DEVMODE names the printer language.

#include "DriverDevmode.h"
#include "PrinterStatus.h"
#include "SimulatedPrinter.h"
#include "SpoolerStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

const wchar_t* const PRINTER = L"Label Printer";
// The status application's request for the full status report, never answered from the cache.
const wchar_t* const FULL_STATUS = LR"({"version":1,"responseType":"status3","clearCacheTimeout":0})";

// The status application's "QVMGetStatus" (or another status value name) into a whole block.
inline TPrinterStatus StatusBlock(CSpoolerStandIn& spooler, HANDLE hPort,
                                  const std::wstring& strValueName = L"QVMGetStatus") {
  const CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, strValueName, sizeof(TPrinterStatus));
  EXPECT_TRUE(answer.bResult);
  TPrinterStatus status{};
  memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
  return status;
}

template <class TPrinter>
class CPrintJobFixture : public ::testing::Test {
protected:
  void SetUp() override {
    TModelPrinter model;
    model.strName = strPrinter;
    spooler.Model().PutPrinter(model);
    SetDevmode(CDriverDevmode(200).LayoutA(0).Bytes());
    hPort = spooler.OpenPort(L"USB001", strPrinter, printer);
    ASSERT_NE(nullptr, hPort);
  }
  void TearDown() override { spooler.ClosePort(hPort); }

  // The printer on a network port: the port opened again as "LAN001" gets the monitor's network
  // time-outs for its jobs, so an empty read waits the read time-out of a LAN job (3000 ms), and a
  // read returns at once when bytes are there.
  void UseNetworkPort() {
    printer.WaitLikeANetworkPort();
    spooler.ClosePort(hPort);
    hPort = spooler.OpenPort(L"LAN001", strPrinter, printer);
    ASSERT_NE(nullptr, hPort);
  }

  void SetDevmode(const std::vector<BYTE>& vecDevmode) {
    spooler.Model().With([&](auto& printers) { printers[strPrinter].vecDevmode = vecDevmode; });
  }
  void UseLanguage(DWORD dwBiDirType) { SetDevmode(CDriverDevmode(200).LayoutA(dwBiDirType).Bytes()); }
  // "QVMGetStatus" into a whole block.
  TPrinterStatus Block() { return StatusBlock(spooler, hPort); }
  DWORD QueueJob() {
    DWORD dwJobId = m_dwNextJob++;
    spooler.Model().AddJob(strPrinter, {dwJobId, L"Labels", 0, {}, {}});
    return dwJobId;
  }
  BOOL StartJob() { return spooler.StartDoc(hPort, strPrinter, QueueJob(), L"Labels"); }
  // A whole job: start, the data in blocks of cbBlock bytes, end.
  CSpoolerStandIn::TWriteOutcome Print(const std::string& strData, size_t cbBlock) {
    EXPECT_TRUE(StartJob());
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strData, cbBlock);
    EXPECT_TRUE(spooler.EndDoc(hPort));
    return outcome;
  }

  // A queued job, its data written in blocks of cbBlock bytes, then ended: the write's outcome and
  // the job's id.
  struct TJobRun {
    CSpoolerStandIn::TWriteOutcome outcome;
    DWORD dwJobId = 0;
  };
  TJobRun RunJob(const std::string& strData, size_t cbBlock = 65536) {
    TJobRun run;
    run.dwJobId = QueueJob();
    EXPECT_TRUE(spooler.StartDoc(hPort, strPrinter, run.dwJobId, L"Labels"));
    run.outcome = spooler.Write(hPort, strData, cbBlock);
    spooler.EndDoc(hPort);
    return run;
  }
  // Whether the monitor gave the job the command (JOB_CONTROL_DELETE, JOB_CONTROL_SENT_TO_PRINTER, ...);
  // a job of another printer on the port names its printer.
  bool Commanded(DWORD dwJobId, DWORD dwCommand) { return Commanded(strPrinter, dwJobId, dwCommand); }
  bool Commanded(const std::wstring& strJobPrinter, DWORD dwJobId, DWORD dwCommand) {
    const std::vector<DWORD> vecCommands = spooler.Model().GetJob(strJobPrinter, dwJobId).vecCommands;
    return std::find(vecCommands.begin(), vecCommands.end(), dwCommand) != vecCommands.end();
  }
  // What the calls cost at the printer's port: the reads they made and how long they took.
  struct TPortCost {
    int nReads = 0;
    ULONGLONG ullTookMs = 0;
  };
  template <class FCalls>
  TPortCost PortCostOf(FCalls calls) {
    const int nReadsBefore = printer.ReadCount();
    const ULONGLONG ullStart = GetTickCount64();
    calls();
    return {printer.ReadCount() - nReadsBefore, GetTickCount64() - ullStart};
  }
  // The last status text the job showed ("<none>" before any).
  std::wstring LastJobText(DWORD dwJobId) {
    const auto& vecTexts = spooler.Model().GetJob(strPrinter, dwJobId).vecStatusTexts;
    return vecTexts.empty() ? L"<none>" : vecTexts.back();
  }

  // The printer's name in the spooler. The status application's tests (which run one at a time)
  // name theirs otherwise (CStatusApplicationPrinter), so that no other test's job feeds their slot.
  std::wstring strPrinter = PRINTER;
  CSpoolerStandIn spooler;
  TPrinter printer;
  HANDLE hPort = nullptr;
  DWORD m_dwNextJob = 1;
};

using PrintJob = CPrintJobFixture<CSimulatedPrinter>;

// A print-job fixture whose printer only the status application's tests name. The monitor publishes
// into the slot that carries its printer's name, and test programs without the application's lock
// run jobs for "Label Printer" beside these tests.
template <class TFixture>
class CStatusApplicationPrinter : public TFixture {
protected:
  CStatusApplicationPrinter() { this->strPrinter = L"Status Application Printer"; }
};
