#pragma once
// The status numbers of the Kiaro printers' error and warning codes. Each family generation has
// its tables: ids 29 and 30 the first, ids 38 and 40 the second. A row covers the codes between its
// bounds (inclusive); the first row that covers a code gives its number.

#include <windows.h>

#include <optional>

std::optional<SHORT> GetKiaroErrorNumber(DWORD dwBiDirType, WORD wCode);
std::optional<SHORT> GetKiaroWarningNumber(DWORD dwBiDirType, WORD wCode);
