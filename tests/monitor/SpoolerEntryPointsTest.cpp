// The spooler's entry points of the real Stelbrin.dll, driven by the spooler stand-in.

#include "PortContext.h"
#include "SimulatedPrinter.h"
#include "SpoolerStandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each test gets its own spooler object and simulated printer. monitor refers into the spooler's
// function table, so it is declared after spooler and is bound only once spooler has been built.
class SpoolerEntryPoints : public ::testing::Test {
protected:
  CSpoolerStandIn spooler;
  CSimulatedPrinter printer;
  const MONITOR2& monitor = spooler.Monitor();
};

// The table's size field is checked first. Its function pointers are then split into eight that
// must be set and eleven that must stay null, so a table that gains or loses an entry fails here.
TEST_F(SpoolerEntryPoints, TableHasTheMonitorFunctionsAndNothingElse) {
  EXPECT_EQ(160u, monitor.cbSize);
  // Casting each pointer to void* lets functions with different signatures share one initializer
  // list.
  for (auto* pfn : {(void*)monitor.pfnOpenPortEx, (void*)monitor.pfnStartDocPort, (void*)monitor.pfnWritePort,
                    (void*)monitor.pfnReadPort, (void*)monitor.pfnEndDocPort, (void*)monitor.pfnClosePort,
                    (void*)monitor.pfnGetPrinterDataFromPort, (void*)monitor.pfnShutdown})
    EXPECT_NE(nullptr, pfn);
  for (auto* pfn : {(void*)monitor.pfnEnumPorts, (void*)monitor.pfnOpenPort, (void*)monitor.pfnAddPort,
                    (void*)monitor.pfnAddPortEx, (void*)monitor.pfnConfigurePort, (void*)monitor.pfnDeletePort,
                    (void*)monitor.pfnSetPortTimeOuts, (void*)monitor.pfnXcvOpenPort, (void*)monitor.pfnXcvDataPort,
                    (void*)monitor.pfnXcvClosePort, (void*)monitor.pfnSendRecvBidiDataFromPort})
    EXPECT_EQ(nullptr, pfn);
}

TEST_F(SpoolerEntryPoints, InitializeRefusesNullArguments) {
  using PFN = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);
  // GetProcAddress returns a FARPROC of a different function type, so the result is cast through
  // void* before becoming the initializer's own pointer type.
  auto pfnInitialize =
      reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(spooler.MonitorModule(), "InitializePrintMonitor2")));
  MONITORINIT init{};
  HANDLE hMonitor = nullptr;
  // The last error is cleared before each call, so the check after it shows that this call set the
  // code.
  SetLastError(0);
  // Each null argument is tried on its own with the other argument valid, so each must be refused
  // by itself.
  EXPECT_EQ(nullptr, pfnInitialize(nullptr, &hMonitor));
  EXPECT_EQ(87u, GetLastError());
  SetLastError(0);
  EXPECT_EQ(nullptr, pfnInitialize(&init, nullptr));
  EXPECT_EQ(87u, GetLastError());
}

// One required lower function is removed at a time from an otherwise complete table. Each open
// must fail with the same code and leave the caller's handle as it was. EndDocPort, removed at the
// end, is shown to be optional.
TEST_F(SpoolerEntryPoints, OpenPortExNeedsTheLowerMonitorsPortFunctions) {
  struct TCase {
    const char* pszMissing;
    void (*remove)(MONITOR2&);
  } cases[] = {
      {"pfnOpenPort", [](MONITOR2& t) { t.pfnOpenPort = nullptr; }},
      {"pfnStartDocPort", [](MONITOR2& t) { t.pfnStartDocPort = nullptr; }},
      {"pfnWritePort", [](MONITOR2& t) { t.pfnWritePort = nullptr; }},
      {"pfnReadPort", [](MONITOR2& t) { t.pfnReadPort = nullptr; }},
      {"pfnClosePort", [](MONITOR2& t) { t.pfnClosePort = nullptr; }},
  };
  // A non-null value that no open could return. If the open wrote anything into hPort, including
  // null, the equality check below would fail.
  HANDLE const hUntouched = reinterpret_cast<HANDLE>(0x1234);
  for (const TCase& c : cases) {
    // A fresh copy of the table for each case, so only one entry is missing at a time.
    MONITOR2 table = printer.Table();
    c.remove(table);
    HANDLE hPort = hUntouched;
    EXPECT_FALSE(monitor.pfnOpenPortEx(nullptr, printer.MonitorHandle(), const_cast<LPWSTR>(L"USB001"),
                                       const_cast<LPWSTR>(L"P"), &hPort, &table))
        << c.pszMissing;
    EXPECT_EQ(3007u, GetLastError()) << c.pszMissing;
    EXPECT_EQ(hUntouched, hPort) << c.pszMissing;
  }
  // A null lower table, together with a null monitor handle, is refused with the same code.
  HANDLE hPort = hUntouched;
  EXPECT_FALSE(monitor.pfnOpenPortEx(nullptr, nullptr, const_cast<LPWSTR>(L"USB001"), const_cast<LPWSTR>(L"P"),
                                     &hPort, nullptr));
  EXPECT_EQ(3007u, GetLastError());
  // None of the refused opens reached the printer's open function.
  EXPECT_EQ(0, printer.OpenCount());

  MONITOR2 table = printer.Table();
  table.pfnEndDocPort = nullptr;  // not required
  EXPECT_TRUE(monitor.pfnOpenPortEx(nullptr, printer.MonitorHandle(), const_cast<LPWSTR>(L"USB001"),
                                    const_cast<LPWSTR>(L"P"), &hPort, &table));
  // The successful open yields a handle that GetPortContext accepts. It is closed at once so no
  // port stays open.
  EXPECT_NE(nullptr, GetPortContext(hPort));
  EXPECT_TRUE(spooler.ClosePort(hPort));
}

// Here the lower open itself fails. Unlike the refused tables above, the caller's handle is reset
// to null, and the lower monitor's error is passed on as the last error.
TEST_F(SpoolerEntryPoints, FailedLowerOpenLeavesNoHandleAndTheLowerError) {
  printer.FailNextOpen(ERROR_ACCESS_DENIED);
  MONITOR2 table = printer.Table();
  HANDLE hPort = reinterpret_cast<HANDLE>(0x1234);
  EXPECT_FALSE(monitor.pfnOpenPortEx(nullptr, printer.MonitorHandle(), const_cast<LPWSTR>(L"USB001"),
                                     const_cast<LPWSTR>(L"P"), &hPort, &table));
  EXPECT_EQ(nullptr, hPort);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

// The port handle is the context block itself, a global memory block that starts with a four-byte
// tag. The block's size is stored in the block and also reported by GlobalSize.
TEST_F(SpoolerEntryPoints, PortRecordIsATaggedBlockOf2320Bytes) {
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", printer);
  ASSERT_NE(nullptr, hPort);
  EXPECT_EQ(0, memcmp(hPort, "TSAD", 4));  // 'DAST' stored little-endian
  auto* pContext = static_cast<TPortContext*>(hPort);
  EXPECT_EQ(2320u, pContext->m_dwSize);
  EXPECT_EQ(2320u, GlobalSize(hPort));
  EXPECT_STREQ(L"USB001", pContext->m_wszPortName);
  EXPECT_STREQ(L"Label Printer", pContext->m_wszPrinterName);
  // A new port has no current handler (-1) and no handlers, starts IDLE, and keeps the lower
  // monitor's port handle for later calls.
  EXPECT_EQ(-1, pContext->m_nCurrentHandler);
  EXPECT_EQ(0u, pContext->m_dwHandlerCount);
  EXPECT_EQ(static_cast<DWORD>(IDLE), pContext->m_dwPortState);
  EXPECT_EQ(printer.MonitorHandle(), pContext->m_hMonitorPort);
  // Opening the port opens the printer's port once; closing it closes that port once.
  EXPECT_EQ(1, printer.OpenCount());
  EXPECT_TRUE(spooler.ClosePort(hPort));
  EXPECT_EQ(1, printer.CloseCount());
}

TEST_F(SpoolerEntryPoints, HandlesWithoutTheTagAreRefused) {
  // The block holds nothing but the tag's letters in reverse, so only the tag check can tell it
  // apart from a real context.
  std::vector<BYTE> forged(sizeof(TPortContext));
  memcpy(forged.data(), "DAST", 4);  // the tag's letters in the wrong order
  // Null and the forged block must each be refused by write, end-of-document and close, all with
  // the same error code.
  for (HANDLE hBad : {HANDLE(nullptr), HANDLE(forged.data())}) {
    DWORD cbWritten = 0;
    BYTE abData[] = "data";
    SetLastError(0);
    EXPECT_FALSE(monitor.pfnWritePort(hBad, abData, 4, &cbWritten));
    EXPECT_EQ(87u, GetLastError());
    SetLastError(0);
    EXPECT_FALSE(monitor.pfnEndDocPort(hBad));
    EXPECT_EQ(87u, GetLastError());
    SetLastError(0);
    EXPECT_FALSE(monitor.pfnClosePort(hBad));
    EXPECT_EQ(87u, GetLastError());
    // StartDoc on a bad handle fails but does not touch the last error, which the preset value
    // makes visible.
    SetLastError(4242);
    EXPECT_FALSE(spooler.StartDoc(hBad, L"Label Printer", 7, L"Job"));
    EXPECT_EQ(4242u, GetLastError());
  }
}

// ReadPort succeeds and reads zero bytes, for a null handle and for an open port alike, even with
// a printer reply queued.
TEST_F(SpoolerEntryPoints, ReadPortReadsNothingOnAnyHandle) {
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", printer);
  printer.QueueReply(CSimulatedPrinter::Whole("unsolicited"));
  for (HANDLE h : {HANDLE(nullptr), hPort}) {
    BYTE abBuffer[16];
    // The count is preset to 99, so a zero must have been written by the call.
    DWORD cbRead = 99;
    SetLastError(5);
    EXPECT_TRUE(monitor.pfnReadPort(h, abBuffer, sizeof(abBuffer), &cbRead));
    EXPECT_EQ(0u, cbRead);
    // The last error was preset to 5, so this shows that ReadPort resets it to zero.
    EXPECT_EQ(0u, GetLastError());
  }
  spooler.ClosePort(hPort);
}

// A fresh port has no current handler. WritePort fails and keeps the preset last error, EndDocPort
// fails and sets it to zero, and nothing reaches the printer.
TEST_F(SpoolerEntryPoints, WriteAndEndWithoutACurrentHandlerFailWithoutAnErrorCode) {
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", printer);
  BYTE abData[] = "data";
  DWORD cbWritten = 0;
  SetLastError(4242);
  EXPECT_FALSE(monitor.pfnWritePort(hPort, abData, 4, &cbWritten));
  EXPECT_EQ(4242u, GetLastError());
  EXPECT_FALSE(monitor.pfnEndDocPort(hPort));
  EXPECT_EQ(0u, GetLastError());
  EXPECT_EQ("", printer.Received());
  spooler.ClosePort(hPort);
}

TEST_F(SpoolerEntryPoints, ClosePortEndsExactlyOneOpenLowerDocument) {
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", printer);
  // The open-document count is forced to 2. Close still ends just one lower document and closes
  // the lower port once.
  static_cast<TPortContext*>(hPort)->m_dwOpenDocuments = 2;
  EXPECT_TRUE(spooler.ClosePort(hPort));
  EXPECT_EQ(1, printer.EndDocCount());
  EXPECT_EQ(1, printer.CloseCount());
}

TEST_F(SpoolerEntryPoints, ShutdownLeavesOpenPortsUsable) {
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", printer);
  // Shutdown is called with a null handle. The port opened before it can still be closed, and that
  // close reaches the printer.
  monitor.pfnShutdown(nullptr);
  EXPECT_TRUE(spooler.ClosePort(hPort));
  EXPECT_EQ(1, printer.CloseCount());
}

}  // namespace
