#pragma once
// The status record of a Macsa coder's status reply, little-endian, from byte 14 of the reply.

#include <windows.h>

#include <cstddef>

#pragma pack(push, 1)
struct TMacsaStatusRecord {
  static constexpr size_t REPLY_OFFSET = 14;

  DWORD dwLevel5;         // into level slot 5
  DWORD dwLevel4;         // into level slot 4
  BYTE abReserved1[7];
  BYTE nState;            // 0 to 3, read when the error code is 0
  DWORD dwLevel6;         // into level slot 6
  DWORD dwLevel7;         // into level slot 7
  WORD wError;            // 0: none
  BYTE abReserved2[14];
  DWORD dwBits;           // read with error code 2120
};
#pragma pack(pop)

static_assert(sizeof(TMacsaStatusRecord) == 44);
static_assert(offsetof(TMacsaStatusRecord, dwLevel4) == 4);
static_assert(offsetof(TMacsaStatusRecord, nState) == 15);
static_assert(offsetof(TMacsaStatusRecord, dwLevel6) == 16);
static_assert(offsetof(TMacsaStatusRecord, dwLevel7) == 20);
static_assert(offsetof(TMacsaStatusRecord, wError) == 24);
static_assert(offsetof(TMacsaStatusRecord, dwBits) == 40);
