#pragma once
// The language table: everything the monitor knows about a printer language id, one row per id
// from 0 to BIDIR_TYPE_MAX. The rows belong to the printer families (families/LanguageTable.cpp),
// which sit above the monitor's core: the spooler's entry points hand them over when the monitor
// starts (UseLanguageTable), and the core reads them only through the functions below.

#include "BiDirType.h"

#include <span>

class CSystem;
class TPortHandlerClassCommon;
struct TPortContext;
enum EPrinterType : DWORD;  // the status vocabulary's printer types (StatusEnums.h)

// Builds a family's handler class for a port, as the handler factory asks for it.
using PFN_CreatePortHandler = TPortHandlerClassCommon* (*)(TPortContext* pContext, CSystem* pSystem);

// Traits of a language, or-ed into TLanguage::dwTraits.
// A job on a LAN port drains the printer's pending input before the lower EndDocPort.
constexpr DWORD LANGUAGE_DRAINS_INPUT_AT_JOB_END = 0x1;
// The name is never recognised in a "QVMGetStatus" value name or a settings record's tag.
constexpr DWORD LANGUAGE_NOT_FOUND_BY_NAME = 0x2;

struct TLanguage {
  EBiDirType eId;
  const char* pszName;  // after "QVMGetStatus", in the settings record's tag, in the log
  EPrinterType ePrinterType;  // the JSON status report's "printerType"
  PFN_CreatePortHandler pfnCreate = nullptr;  // the family's handler class; none: the generic handler
  DWORD dwTraits = 0;
};

// The rows of every id, the row of an id at its index.
using TLanguageRows = std::span<const TLanguage, BIDIR_TYPE_MAX + 1>;

// Hands the monitor the rows it reads from then on; the spooler's start-up does it once, before
// any port opens. Until then every id reads as "UNKNOWN", without a family.
void UseLanguageTable(TLanguageRows rows);

// The row of an id; every id above BIDIR_TYPE_MAX shares one row named "UNKNOWN", without a family.
const TLanguage& GetLanguage(EBiDirType eType);

// The id's name, "UNKNOWN" above 100.
const char* GetBiDirTypeName(EBiDirType eType);

// "QVMGetStatus" followed by a name, compared whole and case-sensitively; 0 when none matches.
EBiDirType GetBiDirTypeFromValueName(LPCWSTR pValueName);

// The settings record's 8-byte tag: a name followed by a zero byte; 0 when none matches.
EBiDirType GetBiDirTypeFromTag(const BYTE (&abTag)[8]);

// The printer technology of an id; unknown for ids without one.
EPrinterType GetPrinterTypeFromBiDirType(EBiDirType eType);

// Whether a job of the id on a LAN port drains the printer's input before it ends.
bool DrainsInputAtJobEnd(EBiDirType eType);
