#pragma once
// Printer language ids (EBiDirType): one numbering for the handler factory, the driver-private
// DEVMODE part, the settings record's tag and the "QVMGetStatus<NAME>" value names. What is known
// about each id, its name included, is in the language table (LanguageTable.h); the lookups by
// name below read it.

#include <windows.h>

class CSystem;

using EBiDirType = DWORD;

// The ids as the drivers number them, named after the language's name in the table.
enum : EBiDirType {
  BIDIR_TYPE_NONE = 0, BIDIR_TYPE_SATCT = 1, BIDIR_TYPE_SATENH = 2, BIDIR_TYPE_ESIM = 3, BIDIR_TYPE_DP = 4,
  BIDIR_TYPE_DPOLD = 5, BIDIR_TYPE_IPL = 6, BIDIR_TYPE_SATMB = 7, BIDIR_TYPE_IMJ = 8, BIDIR_TYPE_IMJ2X = 9,
  BIDIR_TYPE_CAB = 10, BIDIR_TYPE_CABAPL = 11, BIDIR_TYPE_SAUTO = 12, BIDIR_TYPE_ZPL = 13, BIDIR_TYPE_DMX = 14,
  BIDIR_TYPE_EPL = 15, BIDIR_TYPE_SATMBI = 16, BIDIR_TYPE_DOM = 17, BIDIR_TYPE_EPLUG = 18,
  BIDIR_TYPE_DMX2 = 19, BIDIR_TYPE_MECTEC = 20, BIDIR_TYPE_DCP = 21, BIDIR_TYPE_ZPLKSK = 22,
  BIDIR_TYPE_SATMI2 = 23, BIDIR_TYPE_SATCG4 = 24, BIDIR_TYPE_CPCL = 25, BIDIR_TYPE_LEIBINGER = 26,
  BIDIR_TYPE_KORTHO = 27, BIDIR_TYPE_PAGO = 28, BIDIR_TYPE_KIARO = 29, BIDIR_TYPE_SWIFTCL = 30,
  BIDIR_TYPE_HITACHI = 31, BIDIR_TYPE_EPSON = 32, BIDIR_TYPE_COTXPP1 = 33, BIDIR_TYPE_COTXPP2 = 34,
  BIDIR_TYPE_MACSA = 35, BIDIR_TYPE_REINER = 36, BIDIR_TYPE_REMOVED = 37, BIDIR_TYPE_KIARO2L = 38,
  BIDIR_TYPE_VIDEO = 39, BIDIR_TYPE_SWIFT2 = 40, BIDIR_TYPE_VJCLR = 41, BIDIR_TYPE_DOMA = 42,
  BIDIR_TYPE_LEO = 43, BIDIR_TYPE_HITMOD = 44, BIDIR_TYPE_TSC = 45, BIDIR_TYPE_ZPLHQES = 46,
  BIDIR_TYPE_ZPLMOB = 47, BIDIR_TYPE_GZPL = 48, BIDIR_TYPE_WBLUHM = 49, BIDIR_TYPE_LINX = 50,
  BIDIR_TYPE_LINXNEW = 51, BIDIR_TYPE_CVAL = 52, BIDIR_TYPE_VJTTO = 53, BIDIR_TYPE_VJCIJ = 54,
  BIDIR_TYPE_MPERIA = 55, BIDIR_TYPE_GENERI = 56, BIDIR_TYPE_CABSQX = 57, BIDIR_TYPE_OPENDATE = 58,
  BIDIR_TYPE_TIFLEX = 59, BIDIR_TYPE_VJLBL = 60, BIDIR_TYPE_VJLASER = 61, BIDIR_TYPE_DODO = 62,
  BIDIR_TYPE_BIXOLON = 63, BIDIR_TYPE_MPCL = 64, BIDIR_TYPE_KB = 65, BIDIR_TYPE_DOMAX = 66,
  BIDIR_TYPE_TTEC = 67, BIDIR_TYPE_DOMDUO = 68, BIDIR_TYPE_BROTHER = 69, BIDIR_TYPE_IC5 = 70,
  BIDIR_TYPE_KEYENCE = 71, BIDIR_TYPE_BSPL = 72, BIDIR_TYPE_VJCLRC = 73, BIDIR_TYPE_ULTIMAT = 74,
  BIDIR_TYPE_IC5CIJ = 75, BIDIR_TYPE_IC5CX = 76, BIDIR_TYPE_VJSIM = 77, BIDIR_TYPE_ZPLCART = 78,
  BIDIR_TYPE_DELETED_1 = 79, BIDIR_TYPE_EPSONTM = 80, BIDIR_TYPE_DELETED_2 = 81, BIDIR_TYPE_REA_HR = 82,
  BIDIR_TYPE_REA_DOD = 83, BIDIR_TYPE_REA_LAS = 84, BIDIR_TYPE_REA_GK = 85, BIDIR_TYPE_REA_ST = 86,
  BIDIR_TYPE_REA_SC = 87, BIDIR_TYPE_MPERIAL = 88, BIDIR_TYPE_MPERIAT = 89, BIDIR_TYPE_MPERIAV = 90,
  BIDIR_TYPE_DCPL = 91, BIDIR_TYPE_DCPLCIJ = 92, BIDIR_TYPE_SPPL = 93, BIDIR_TYPE_DHOPCUA = 94,
  BIDIR_TYPE_MIECBP = 95, BIDIR_TYPE_ANSER = 96, BIDIR_TYPE_MI9030 = 97, BIDIR_TYPE_MI9040 = 98,
  BIDIR_TYPE_SLCS = 99, BIDIR_TYPE_XML = 100,
};
constexpr EBiDirType BIDIR_TYPE_MAX = BIDIR_TYPE_XML;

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
