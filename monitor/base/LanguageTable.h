#pragma once
// The language table: everything the monitor knows about a printer language id, one row per id
// from 0 to BIDIR_TYPE_MAX. The rows are in families/LanguageTable.cpp, beside the handler classes
// they name, so that a new family is one change to its rows there; the monitor reads them only
// through the functions below and includes no family header.

#include "BiDirType.h"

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

// The row of an id; every id above BIDIR_TYPE_MAX shares one row named "UNKNOWN", without a family.
const TLanguage& GetLanguage(EBiDirType eType);

// The printer technology of an id; unknown for ids without one.
EPrinterType GetPrinterTypeFromBiDirType(EBiDirType eType);

// Whether a job of the id on a LAN port drains the printer's input before it ends.
bool DrainsInputAtJobEnd(EBiDirType eType);
