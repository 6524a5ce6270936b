/*
 * Finds where a laser file's data ends: up to the first ESC, while holding back the last 12 bytes
 * so a closing "</laserfile>" is never split.
 */
#include "TParseHandlerLeonardo.h"

#include "AsciiControl.h"

#include <cstdint>

namespace {

constexpr uint64_t LASER_FILE_END_LENGTH = 12;  // "</laserfile>" may close the data: never cut into it

}  // namespace

bool TParseHandlerLeonardo::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  return DataLengthBeforeEscape(pData, dwAvailable, dwLength);
}

bool TParseHandlerLeonardo::DataLengthBeforeEscape(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  DWORD dwIndex = 0;
  while (dwIndex + LASER_FILE_END_LENGTH < dwAvailable && pData[dwIndex] != ESC) ++dwIndex;
  dwLength = dwIndex < dwAvailable ? dwIndex : dwAvailable;
  return dwIndex < dwAvailable;
}
