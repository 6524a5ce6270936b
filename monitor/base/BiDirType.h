#pragma once
// Printer language ids (EBiDirType): one numbering for the handler factory, the driver-private
// DEVMODE part, the settings record's tag and the "QVMGetStatus<NAME>" value names.

#include <windows.h>

class CSystem;

using EBiDirType = DWORD;
constexpr EBiDirType BIDIR_TYPE_MAX = 100;
constexpr EBiDirType BIDIR_TYPE_HITACHI = 31;

// The id's name, "UNKNOWN" above 100.
const char* GetBiDirTypeName(EBiDirType eType);

// "QVMGetStatus" followed by a name, compared whole and case-sensitively; 0 when none matches.
EBiDirType GetBiDirTypeFromValueName(LPCWSTR pValueName);

// The settings record's 8-byte tag: a name followed by a zero byte; 0 when none matches.
EBiDirType GetBiDirTypeFromTag(const BYTE (&abTag)[8]);

constexpr DWORD DEVMODE_VALUE_ABSENT = 0xAAAAAAAA;

// What the driver-private part of the printer's default DEVMODE says.
struct TDevmodeSettings {
  BYTE bFound = 0;
  DWORD dwBiDirType = 0xFFFFFFFF;
  DWORD dwPrintMode = 0;
  DWORD dwDeleteFailedJob = DEVMODE_VALUE_ABSENT;  // 1 = on
  DWORD dwFailedJobTimeout = DEVMODE_VALUE_ABSENT;  // seconds
};

// Reads the printer's default DEVMODE; a printer that cannot be opened sets the last error to 170.
TDevmodeSettings ReadDevmodeSettings(CSystem& system, LPCWSTR pPrinterName);

// Decodes a DEVMODE of cbDevmode bytes. Every read stays within those bytes.
TDevmodeSettings ParseDevmodeSettings(const BYTE* pDevmode, size_t cbDevmode);
