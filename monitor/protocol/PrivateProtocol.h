#pragma once
// The status application's private protocol: commands that travel in the value name of the
// spooler's GetPrinterDataFromPort, with their data behind the command name.

#include <windows.h>

struct TPortContext;

BOOL GetPrinterDataFromPort(TPortContext* pContext, LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput,
                            LPDWORD pcbReturned);
