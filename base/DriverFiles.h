#pragma once
// The printer driver's information as the spooler gives it (GetPrinterDriverW, current
// environment), read through the seam, and the texts inside it read without leaving the answer's
// buffer.

#include <windows.h>
#include <winspool.h>

#include <string>
#include <string_view>
#include <vector>

class CSystem;

// The driver information of the level (3 or 6, asked for its size first); empty when the printer
// does not open or the driver answers nothing of that level. pDefaults as for OpenPrinterW.
std::vector<BYTE> ReadPrinterDriverInfo(CSystem& system, LPCWSTR pPrinterName, DWORD dwLevel,
                                        PRINTER_DEFAULTSW* pDefaults = nullptr);

// The text a field of the information points to, up to its zero or the buffer's end; empty when
// it points outside the buffer.
std::wstring DriverInfoText(const std::vector<BYTE>& vecInfo, LPCWSTR pText);

// The full path of the first dependent file whose path contains the text (case-sensitive); empty
// when none does.
std::wstring FindDependentFile(CSystem& system, LPCWSTR pPrinterName, std::wstring_view text,
                               PRINTER_DEFAULTSW* pDefaults = nullptr);
