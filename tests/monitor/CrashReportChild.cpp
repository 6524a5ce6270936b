// The process the crash report tests let fault, since the crash ends it:
//   CrashReportChild <monitor DLL> attach|initialize <module>
// It loads the monitor, whose process attach installs the crash filter ("initialize": the filter is
// removed again and InitializePrintMonitor2 must install it), then calls CrashTestFault of the
// module, or faults in this program itself when the module is "-". Exit codes other than the
// fault's: 2 the monitor did not load, 3 InitializePrintMonitor2 failed, 4 no CrashTestFault in the
// module, 5 the fault did not end the process, 6 wrong arguments.

#include <windows.h>

#include <winspool.h>
#include <winsplp.h>

#include <cwchar>

namespace {

[[noreturn]] void FaultHere() {
  volatile int* volatile pTarget = nullptr;
  *pTarget = 1;
  ExitProcess(5);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 6;
  // No error reporting or error boxes on Windows; under Wine the tests switch off the debugger's
  // crash dialog, in case a fault gets past the filter.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  HMODULE hMonitor = LoadLibraryW(argv[1]);
  if (!hMonitor) return 2;
  if (wcscmp(argv[2], L"initialize") == 0) {
    SetUnhandledExceptionFilter(nullptr);
    using TInitialize = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);
    auto pfnInitialize = reinterpret_cast<TInitialize>(
        reinterpret_cast<void*>(GetProcAddress(hMonitor, "InitializePrintMonitor2")));
    MONITORINIT init{};
    HANDLE hMonitorHandle = nullptr;
    if (!pfnInitialize || !pfnInitialize(&init, &hMonitorHandle)) return 3;
  }
  if (wcscmp(argv[3], L"-") == 0) FaultHere();
  HMODULE hModule = LoadLibraryW(argv[3]);
  auto pfnFault = reinterpret_cast<void (*)()>(
      reinterpret_cast<void*>(hModule ? GetProcAddress(hModule, "CrashTestFault") : nullptr));
  if (!pfnFault) return 4;
  pfnFault();
  return 5;
}
