#pragma once
// Crash reports. The monitor lives inside the print spooler; when a fault in the monitor itself or in
// one of the printer driver's modules brings the spooler down, a support engineer finds a minidump
// under c:\ProgramData\Drivers and a line with the stack walk in c:\tmp\crash.log. Faults in any
// other module leave nothing behind.

#include <windows.h>

// The process's unhandled-exception filter. A fault in the monitor's own module, or in a module whose
// name (file name without folder and extension, upper case) ends in "DRV", "UI" or "LM", writes
// <NAME>.dmp (a normal minidump: threads, stacks, modules, no memory contents, since the spooler
// holds documents and credentials) and appends the crash line and the stack walk to the crash log.
// Always EXCEPTION_EXECUTE_HANDLER, so the process ends after the filter; it never raises.
LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* pExceptionPointers);

// The exception code's name padded with blanks to 34 characters, the width of the longest, as the
// crash log shows it; "EXCEPTION_UNKNOWN" (not padded) for any other code or a missing record.
LPCWSTR GetExceptionCodeName(const EXCEPTION_POINTERS* pExceptionPointers);

// Appends one UTF-16LE line per stack frame that DbgHelp walks from the context: the function, and
// its source file and line where the symbols have them, else the function's address and the module.
void WriteStackTrace(HANDLE hFile, const CONTEXT* pContext);
