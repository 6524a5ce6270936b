#pragma once
// The printer-status record the Kiaro status library fills: 88 bytes, little-endian. The caller
// sets the size and hands over an 8-byte buffer for the level bytes, of which the first five count.

#include <windows.h>

#include <cstddef>

constexpr size_t KIARO_CODE_COUNT = 10;
constexpr size_t KIARO_LEVEL_BUFFER_SIZE = 8;
constexpr DWORD KIARO_MAIN_STATE_MASK = 0xFF;
constexpr DWORD KIARO_WARNINGS_PRESENT = 0x80000000;

#pragma pack(push, 1)
struct TKiaroStatusRecord {
  DWORD cbSize;
  DWORD dwMainStatus;  // low byte: the printer state; bit 31: warnings present
  WORD awWarnings[KIARO_CODE_COUNT];
  WORD awErrors[KIARO_CODE_COUNT];
  WORD awFurther[KIARO_CODE_COUNT];
  BYTE abUnused[12];
  BYTE* pLevels;  // KIARO_LEVEL_BUFFER_SIZE bytes of the caller's
};
#pragma pack(pop)

static_assert(sizeof(TKiaroStatusRecord) == 88);
static_assert(offsetof(TKiaroStatusRecord, dwMainStatus) == 4);
static_assert(offsetof(TKiaroStatusRecord, awWarnings) == 8);
static_assert(offsetof(TKiaroStatusRecord, awErrors) == 28);
static_assert(offsetof(TKiaroStatusRecord, awFurther) == 48);
static_assert(offsetof(TKiaroStatusRecord, abUnused) == 68);
static_assert(offsetof(TKiaroStatusRecord, pLevels) == 80);
