#pragma once
// Two ports of the real DLL at once, each on a simulated printer of its own that answers on a port
// that waits as a network port does, with failed-job handling on. Port A's job end can run in the
// background while a test drives port B.

#include "DriverDevmode.h"
#include "PrintJobFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

template <class TPrinter>
class CTwoPortsFixture : public ::testing::Test {
protected:
  // The printers are named apart from the status application's tests, which run one at a time.
  static constexpr const wchar_t* PRINTER_A = L"Stopped Printer A";
  static constexpr const wchar_t* PRINTER_B = L"Stopped Printer B";

  // Both printers speak dwLanguage; a failed job is deleted dwFailedJobSeconds after it failed.
  void OpenPorts(DWORD dwLanguage, DWORD dwFailedJobSeconds) {
    for (const wchar_t* pName : {PRINTER_A, PRINTER_B}) {
      TModelPrinter model;
      model.strName = pName;
      model.vecDevmode = CDriverDevmode(200).LayoutA(dwLanguage, 0, dwFailedJobSeconds, 1).Bytes();
      spooler.Model().PutPrinter(model);
    }
    printerA.WaitLikeANetworkPort();
    printerB.WaitLikeANetworkPort();
    hPortA = spooler.OpenPort(L"LAN_A", PRINTER_A, printerA);
    hPortB = spooler.OpenPort(L"LAN_B", PRINTER_B, printerB);
    ASSERT_NE(nullptr, hPortA);
    ASSERT_NE(nullptr, hPortB);
  }
  void TearDown() override {
    if (m_endOfA.joinable()) m_endOfA.join();
    spooler.ClosePort(hPortA);
    spooler.ClosePort(hPortB);
  }

  BOOL StartJob(HANDLE hPort, const wchar_t* pPrinter) {
    const DWORD dwJobId = m_dwNextJob++;
    spooler.Model().AddJob(pPrinter, {dwJobId, L"Labels", 0, {}, {}});
    return spooler.StartDoc(hPort, pPrinter, dwJobId, L"Labels");
  }

  // Ends A's job on a thread of its own and returns once the end is under way.
  void EndJobOnAInTheBackground() {
    m_endOfA = std::thread([this] {
      spooler.EndDoc(hPortA);
      m_bAEnded = true;
    });
    Sleep(500);  // the end reaches its waits at once; they last seconds
    ASSERT_FALSE(m_bAEnded) << "A's job ended at once: the test shows nothing";
  }
  // Whether what port B did before this call was done while A's job end still went on; waits for
  // that end.
  bool DoneWhileAsJobEnds() {
    const bool bAStillEnding = !m_bAEnded;
    m_endOfA.join();
    return bAStillEnding;
  }

  CSpoolerStandIn spooler;
  TPrinter printerA, printerB;
  HANDLE hPortA = nullptr, hPortB = nullptr;

private:
  DWORD m_dwNextJob = 1;
  std::thread m_endOfA;
  std::atomic<bool> m_bAEnded{false};
};
