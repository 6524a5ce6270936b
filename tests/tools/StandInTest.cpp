// The platform stand-ins answer as the platform does where the monitor relies on it.

#include "SpoolerStandIn.h"

#include <gtest/gtest.h>

#include <winspool.h>

namespace {

TEST(WinspoolStandIn, JobCallsAnswerSizeQueriesAndRecordWhatTheyAreTold) {
  CSpoolerStandIn spooler;
  TModelPrinter printer;
  printer.strName = L"Label Printer";
  spooler.Model().PutPrinter(printer);
  spooler.Model().AddJob(L"Label Printer", {7, L"Labels", 0, {}, {}});

  HANDLE hPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(L"Label Printer"), &hPrinter, nullptr));
  DWORD cbNeeded = 0;
  EXPECT_FALSE(GetJobW(hPrinter, 7, 1, nullptr, 0, &cbNeeded));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  std::vector<BYTE> buffer(cbNeeded);
  ASSERT_TRUE(GetJobW(hPrinter, 7, 1, buffer.data(), cbNeeded, &cbNeeded));
  auto* pJob = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  EXPECT_STREQ(L"Labels", pJob->pDocument);

  // The status text is changed in the returned JOB_INFO_1W and handed back at level 1. Level 0
  // carries only a control command. The model records each kind in its own list.
  pJob->pStatus = const_cast<LPWSTR>(L"Printing - ");
  EXPECT_TRUE(SetJobW(hPrinter, 7, 1, buffer.data(), 0));
  EXPECT_TRUE(SetJobW(hPrinter, 7, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_TRUE(ClosePrinter(hPrinter));

  TModelJob job = spooler.Model().GetJob(L"Label Printer", 7);
  EXPECT_EQ(std::vector<std::wstring>{L"Printing - "}, job.vecStatusTexts);
  EXPECT_EQ(std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER}, job.vecCommands);
  // A printer the model does not hold cannot be opened.
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(L"No Such Printer"), &hPrinter, nullptr));
}

// Registry callbacks resolve keys below HKEY_LOCAL_MACHINE, and every call carries the spooler
// handle.
TEST(InMemoryRegistry, ServesPrinterKeysBelowTheLocalMachineAndChecksTheSpoolerHandle) {
  CSpoolerStandIn spooler;
  const std::wstring strKey = CInMemoryRegistry::PrinterDriverDataKey(L"Label Printer");
  spooler.Registry().SetDword(strKey, L"StatusRequestMode", 1);
  const MONITORREG* pReg = spooler.Registry().Callbacks();
  HANDLE hSpooler = CSpoolerStandIn::SpoolerHandle();

  HANDLE hKey = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, pReg->fpOpenKey(HKEY_LOCAL_MACHINE, strKey.c_str(), KEY_READ, &hKey, hSpooler));
  DWORD dwValue = 0, cbValue = sizeof(dwValue), dwType = 0;
  // The name is asked in lower case, so value names are matched without regard to case.
  EXPECT_EQ(ERROR_SUCCESS, pReg->fpQueryValue(hKey, L"statusrequestmode", &dwType, reinterpret_cast<PBYTE>(&dwValue),
                                              &cbValue, hSpooler));
  EXPECT_EQ(1u, dwValue);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), dwType);
  // A missing value gives ERROR_FILE_NOT_FOUND even when the data buffer is null.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, pReg->fpQueryValue(hKey, L"Info", &dwType, nullptr, &cbValue, hSpooler));
  EXPECT_EQ(ERROR_SUCCESS, pReg->fpCloseKey(hKey, hSpooler));
  EXPECT_EQ(0, spooler.Registry().WrongSpoolerHandleCalls());

  // A null spooler handle is refused with ERROR_INVALID_HANDLE and counted, so the count shows
  // exactly one wrong call.
  EXPECT_EQ(ERROR_INVALID_HANDLE, pReg->fpOpenKey(HKEY_LOCAL_MACHINE, strKey.c_str(), KEY_READ, &hKey, nullptr));
  EXPECT_EQ(1, spooler.Registry().WrongSpoolerHandleCalls());
}

}  // namespace
