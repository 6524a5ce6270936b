#pragma once
// The DCP printers name their faults, warnings and notes by text ids: the XML dialect in the
// StringID of an ErrorEvent, the laser dialect by a record number that becomes "FAULTDESC_" and the
// number. Each id has a status of ours, a short code (the XML entries' native code and what the
// status block shows) and a long code (the laser entries' native code).

#include "StatusIDs.h"

#include <cstdint>
#include <string>
#include <vector>

struct TDCPStatusCode {
  std::wstring strKey;  // compared exactly, case included
  EStatusID eID;
  uint32_t nShortCode;
  uint64_t nLongCode;
};

// The 310 rows in their fixed order; lookups take the first match.
const std::vector<TDCPStatusCode>& g_arrDCPStatusCodes();

// The native code of an id that has no row.
constexpr uint32_t DCP_UNKNOWN_CODE = 3;

// The row of a printer's id text; null when none has it (the caller reports UnknownError, code 3).
const TDCPStatusCode* FindDCPStatusCode(const std::wstring& strKey);
// The short code of the first row with that long code (compared in 32 bits); 3 when none.
uint32_t DCPShortCodeOfLongCode(uint32_t nLongCode);
