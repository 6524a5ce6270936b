// The operating-system seam: what CSystemWorking adds to plain forwarding.

#include "System.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A lower port monitor whose document calls answer what the test says.
BOOL g_bStartResult = TRUE;
// The lower table holds plain WINAPI function pointers, so the fake callbacks can keep no per-call
// state; each helper below sets these globals just before the call whose answer it controls.
BOOL g_bEndResult = TRUE;
BOOL WINAPI StartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return g_bStartResult; }
BOOL WINAPI EndDocPort(HANDLE) { return g_bEndResult; }

// Only cbSize and the two document entries are filled in; value-initialising with {} leaves every
// other entry null, so these tests may reach only StartDocPort and EndDocPort.
TPortMonitorTable LowerTable() {
  TPortMonitorTable table{};
  table.cbSize = sizeof(table);
  table.pfnStartDocPort = StartDocPort;
  table.pfnEndDocPort = EndDocPort;
  return table;
}

// Two distinct handle values, never dereferenced here, let the test show that open documents are
// counted separately for each port handle.
const HANDLE hPortA = reinterpret_cast<HANDLE>(0x100);
const HANDLE hPortB = reinterpret_cast<HANDLE>(0x200);

BOOL Start(CSystem& system, HANDLE hPort, BOOL bResult) {
  g_bStartResult = bResult;
  return system.StartDocPort(hPort, nullptr, 1, 1, nullptr);
}

BOOL End(CSystem& system, HANDLE hPort, BOOL bResult) {
  g_bEndResult = bResult;
  return system.EndDocPort(hPort);
}

// Traced: two starts answering 1 raise port A's count to 2 while B's stays 0, so the count belongs
// to the handle and not to the whole system.
TEST(SystemWorking, CountsDocumentsOnlyForAResultOfExactlyOne) {
  TPortMonitorTable table = LowerTable();
  CSystemWorking system(&table);

  EXPECT_EQ(0u, system.GetOpenDocumentCount(hPortA));
  EXPECT_EQ(1, Start(system, hPortA, 1));
  EXPECT_EQ(1, Start(system, hPortA, 1));
  EXPECT_EQ(2u, system.GetOpenDocumentCount(hPortA));
  EXPECT_EQ(0u, system.GetOpenDocumentCount(hPortB));

  EXPECT_EQ(0, Start(system, hPortA, 0));  // failure passes through and counts nothing
  EXPECT_EQ(2, Start(system, hPortA, 2));  // nor does another non-zero result
  EXPECT_EQ(2u, system.GetOpenDocumentCount(hPortA));

  // Ending follows the same rule: answers 2 and 0 are returned as they are and leave the count at
  // 2, and only the answer 1 lowers it to 1.
  EXPECT_EQ(2, End(system, hPortA, 2));
  EXPECT_EQ(0, End(system, hPortA, 0));
  EXPECT_EQ(2u, system.GetOpenDocumentCount(hPortA));
  EXPECT_EQ(1, End(system, hPortA, 1));
  EXPECT_EQ(1u, system.GetOpenDocumentCount(hPortA));
}

// Registry callbacks that remember the spooler handle they were given.
HANDLE g_hLastSpooler = nullptr;
// Each callback returns its own code, 11 to 15, so a case can tell that its registry call reached
// the matching table entry and that the result came back unchanged.
LONG WINAPI CreateKey(HANDLE, LPCWSTR, DWORD, REGSAM, PSECURITY_ATTRIBUTES, PHANDLE, PDWORD, HANDLE hSpooler) {
  g_hLastSpooler = hSpooler;
  return 11;
}
LONG WINAPI OpenKey(HANDLE, LPCWSTR, REGSAM, PHANDLE, HANDLE hSpooler) {
  g_hLastSpooler = hSpooler;
  return 12;
}
LONG WINAPI CloseKey(HANDLE, HANDLE hSpooler) {
  g_hLastSpooler = hSpooler;
  return 13;
}
LONG WINAPI SetValue(HANDLE, LPCWSTR, DWORD, const BYTE*, DWORD, HANDLE hSpooler) {
  g_hLastSpooler = hSpooler;
  return 14;
}
LONG WINAPI QueryValue(HANDLE, LPCWSTR, PDWORD, PBYTE, PDWORD, HANDLE hSpooler) {
  g_hLastSpooler = hSpooler;
  return 15;
}

TEST(SystemWorking, RegistryOperationsPassTheSpoolerHandleLast) {
  MONITORREG reg{};
  reg.cbSize = sizeof(reg);
  reg.fpCreateKey = CreateKey;
  reg.fpOpenKey = OpenKey;
  reg.fpCloseKey = CloseKey;
  reg.fpSetValue = SetValue;
  reg.fpQueryValue = QueryValue;
  MONITORINIT init{};
  init.hSpooler = reinterpret_cast<HANDLE>(0x5B00);
  init.pMonitorReg = &reg;
  // g_pMonitorInit points at init, which lives on this test's stack, and is reset to null at the
  // end so that no later test sees a dangling pointer.
  g_pMonitorInit = &init;
  TPortMonitorTable table = LowerTable();
  CSystemWorking system(&table);
  HANDLE hKey = reinterpret_cast<HANDLE>(0x77);
  HANDLE hResult = nullptr;

  struct TCase {
    const char* pszOperation;
    LONG nExpected;
    std::function<LONG()> call;
  } cases[] = {
      {"RegCreateKey", 11, [&] { return system.RegCreateKey(hKey, L"a", 0, KEY_ALL_ACCESS, nullptr, &hResult, nullptr); }},
      {"RegOpenKey", 12, [&] { return system.RegOpenKey(HKEY_LOCAL_MACHINE, L"b", KEY_READ, &hResult); }},
      {"RegCloseKey", 13, [&] { return system.RegCloseKey(hKey); }},
      {"RegSetValue", 14, [&] { return system.RegSetValue(hKey, L"v", REG_DWORD, nullptr, 0); }},
      {"RegQueryValue", 15, [&] { return system.RegQueryValue(hKey, L"v", nullptr, nullptr, nullptr); }},
  };
  for (const TCase& c : cases) {
    // Cleared first so that a call which never reaches a callback cannot pass by finding the
    // spooler handle left over from the previous case.
    g_hLastSpooler = nullptr;
    EXPECT_EQ(c.nExpected, c.call()) << c.pszOperation;
    EXPECT_EQ(init.hSpooler, g_hLastSpooler) << c.pszOperation;
  }
  g_pMonitorInit = nullptr;
}

}  // namespace
