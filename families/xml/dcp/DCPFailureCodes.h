#pragma once
// The failure codes a DCP printer puts into the FailureCode of a CmdFailed answer, with their
// messages.

#include <cstdint>

struct TDCPFailureCode {
  uint32_t nCode;
  const wchar_t* pszMessage;
};

// The message of a failure code; null when the table has none.
const wchar_t* DCPFailureMessage(uint32_t nCode);
