#include "ParseHandler.h"

#include "Exception.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The candidate search passes over 128-byte runs of job data that hold none of the first bytes and
// stops at the first run that holds one (or where fewer than 128 bytes are left). Job data runs to
// megabytes with few candidates, so this loop sets the scanner's speed: AVX2 where the processor
// has it, SSE2 (which every x64 processor has) otherwise.
// Vector compares serve up to this many distinct first bytes; beyond that the table lookup does.
constexpr size_t MAX_VECTOR_FIRST_BYTES = 16;

__attribute__((target("avx2"))) DWORD SkipRunsAvx2(const BYTE* pData, DWORD i, DWORD dwLength,
                                                   const std::vector<BYTE>& vecFirstBytes) {
  __m256i aFirstBytes[MAX_VECTOR_FIRST_BYTES];
  const size_t nFirstBytes = vecFirstBytes.size();
  for (size_t k = 0; k < nFirstBytes; ++k) aFirstBytes[k] = _mm256_set1_epi8(static_cast<char>(vecFirstBytes[k]));
  for (; dwLength - i >= 128; i += 128) {
    __m256i any = _mm256_setzero_si256();
    for (DWORD dwAt = i; dwAt < i + 128; dwAt += 32) {
      __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pData + dwAt));
      for (size_t k = 0; k < nFirstBytes; ++k) any = _mm256_or_si256(any, _mm256_cmpeq_epi8(block, aFirstBytes[k]));
    }
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  return i;
}

// The SSE2 form: the lanes of a 16-byte block that hold one of the first bytes.
class CSse2Matcher {
public:
  explicit CSse2Matcher(const std::vector<BYTE>& vecFirstBytes) : m_nFirstBytes(vecFirstBytes.size()) {
    for (size_t k = 0; k < m_nFirstBytes; ++k) m_aFirstBytes[k] = _mm_set1_epi8(static_cast<char>(vecFirstBytes[k]));
  }
  __m128i Hits(const BYTE* pBlock) const {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock));
    __m128i hits = _mm_cmpeq_epi8(block, m_aFirstBytes[0]);
    for (size_t k = 1; k < m_nFirstBytes; ++k) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, m_aFirstBytes[k]));
    return hits;
  }
  DWORD SkipRuns(const BYTE* pData, DWORD i, DWORD dwLength) const {
    for (; dwLength - i >= 128; i += 128) {
      const BYTE* p = pData + i;
      __m128i any0 = _mm_or_si128(_mm_or_si128(Hits(p), Hits(p + 16)), _mm_or_si128(Hits(p + 32), Hits(p + 48)));
      __m128i any1 = _mm_or_si128(_mm_or_si128(Hits(p + 64), Hits(p + 80)), _mm_or_si128(Hits(p + 96), Hits(p + 112)));
      if (_mm_movemask_epi8(_mm_or_si128(any0, any1)) != 0) break;
    }
    return i;
  }

private:
  __m128i m_aFirstBytes[MAX_VECTOR_FIRST_BYTES];
  size_t m_nFirstBytes;
};

const bool g_bHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace

TParseHandler::~TParseHandler() { ClearCommands(); }

void TParseHandler::RegisterCommands() {}

bool TParseHandler::GetCommandLength(const BYTE*, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  dwLength = dwAvailable;
  return true;
}

bool TParseHandler::GetDataLength(const BYTE*, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  dwLength = dwAvailable;
  return true;
}

void TParseHandler::AddCommand(DWORD dwId, DWORD dwType, DWORD dwFlags, DWORD dwFunction, DWORD dwFunctionParam,
                               const void* pPattern, int nPatternLength, DWORD bStoreData) {
  size_t nLength = 0;
  if (pPattern)
    nLength = nPatternLength < 0 ? strlen(static_cast<const char*>(pPattern)) : static_cast<size_t>(nPatternLength);
  if (nLength > HOOK_PATTERN_SIZE) nLength = HOOK_PATTERN_SIZE;

  auto pCommand = std::make_unique<THookCommand>();
  pCommand->m_nID = dwId;
  if (nLength > 0) memcpy(pCommand->m_abPattern, pPattern, nLength);
  pCommand->m_nPatternLength = static_cast<DWORD>(nLength);
  pCommand->m_nType = dwType;
  pCommand->m_nFlags = dwFlags;
  pCommand->m_nFunction = dwFunction;
  pCommand->m_nFunctionParam = dwFunctionParam;
  pCommand->m_bStoreData = bStoreData;
  m_vecCommands.push_back(std::move(pCommand));

  if (static_cast<int>(nLength) > m_nMaxPatternLength) m_nMaxPatternLength = static_cast<int>(nLength);
  // An empty pattern still has a first byte, its zero: the lookup compares the first byte alone.
  BYTE bFirst = m_vecCommands.back()->m_abPattern[0];
  if (!m_abFirstByte[bFirst]) {
    m_abFirstByte[bFirst] = true;
    m_vecFirstBytes.push_back(bFirst);
  }
}

THookCommand* TParseHandler::GetCommand(DWORD dwId) {
  for (auto& pCommand : m_vecCommands)
    if (pCommand->m_nID == dwId) return pCommand.get();
  return nullptr;
}

void TParseHandler::ClearCommands() {
  m_vecCommands.clear();
  m_nMaxPatternLength = 0;
  m_abFirstByte.fill(false);
  m_vecFirstBytes.clear();
}

bool TParseHandler::IsCandidate(const BYTE* pData, DWORD dwLength, DWORD dwPosition) const {
  return dwPosition < dwLength && m_abFirstByte[pData[dwPosition]];
}

DWORD TParseHandler::FindNextCandidate(const BYTE* pData, DWORD dwStart, DWORD dwLength) const {
  if (m_vecFirstBytes.empty() || dwStart >= dwLength) return dwLength;
  DWORD i = dwStart;
  if (m_vecFirstBytes.size() <= MAX_VECTOR_FIRST_BYTES) {
    const CSse2Matcher sse2(m_vecFirstBytes);
    i = g_bHasAvx2 ? SkipRunsAvx2(pData, i, dwLength, m_vecFirstBytes) : sse2.SkipRuns(pData, i, dwLength);
    // The run that holds a candidate, or the rest: 16 bytes at a time, then byte by byte.
    for (; dwLength - i >= sizeof(__m128i); i += sizeof(__m128i)) {
      unsigned nMask = static_cast<unsigned>(_mm_movemask_epi8(sse2.Hits(pData + i)));
      if (nMask != 0) return i + static_cast<DWORD>(__builtin_ctz(nMask));
    }
  }
  for (; i < dwLength; ++i)
    if (m_abFirstByte[pData[i]]) return i;
  return dwLength;
}

bool TParseHandler::FindCommand(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId, DWORD& dwSkip) {
  dwCommandId = HOOK_COMMAND_NONE;
  dwSkip = 0;
  if (dwLength == 0) return false;
  if (!IsCandidate(pData, dwLength, 0)) {
    dwSkip = FindNextCandidate(pData, 1, dwLength);
    return false;
  }
  if (m_nMaxPatternLength < 1) {
    dwSkip = 1;
    return false;
  }

  // Narrow the entries down byte by byte. Among entries that still match, the shortest is the one a
  // mismatch at the next byte would decide for.
  const THookCommand* pShortestBefore = nullptr;
  for (DWORD p = 0; p < static_cast<DWORD>(m_nMaxPatternLength); ++p) {
    if (p >= dwLength) return false;  // the data ends inside a possible command: skip 0
    int nMatching = 0;
    const THookCommand* pShortest = nullptr;
    for (auto& pCommand : m_vecCommands) {
      THookCommand& command = *pCommand;
      if (p == 0) command.m_bMatching = 1;
      if (command.m_bMatching && (command.m_nPatternLength <= p || command.m_abPattern[p] != pData[p]))
        command.m_bMatching = 0;
      if (!command.m_bMatching) continue;
      ++nMatching;
      if (!pShortest || command.m_nPatternLength < pShortest->m_nPatternLength) pShortest = &command;
    }
    if (nMatching == 1 && pShortest->m_nPatternLength == p + 1) {
      dwCommandId = pShortest->m_nID;
      return true;
    }
    if (nMatching == 0) {
      if (p > 0 && pShortestBefore && pShortestBefore->m_nPatternLength == p) {
        dwCommandId = pShortestBefore->m_nID;
        return true;
      }
      dwSkip = 1;  // the first byte is printer data
      return false;
    }
    pShortestBefore = pShortest;
  }
  // Entries still match at the longest pattern's end (a duplicated longest pattern): skip 0.
  return false;
}

bool TParseHandler::GetNumberFromBuffer(const BYTE* pData, DWORD dwDataLength, DWORD dwOffset, int nCount,
                                        int& nValue) {
  constexpr int MAX_DIGITS = 18;
  if (nCount < 0 || nCount > MAX_DIGITS) return false;
  if (static_cast<unsigned long long>(dwOffset) + static_cast<unsigned>(nCount) > dwDataLength) return false;
  char szNumber[MAX_DIGITS + 1] = {};
  if (nCount > 0) memcpy(szNumber, pData + dwOffset, static_cast<size_t>(nCount));
  nValue = atoi(szNumber);
  return true;
}

namespace {

// ESC "##" and the marker's own byte.
constexpr DWORD DRIVER_MARKER_LENGTH = 4;
constexpr BYTE DRIVER_MARKER_BYTES[][DRIVER_MARKER_LENGTH] = {
    {0x1B, '#', '#', 0x01}, {0x1B, '#', '#', 0x03}, {0x1B, '#', '#', 0x04},
    {0x1B, '#', '#', 0x05}, {0x1B, '#', '#', '0'},
};
// Markers 1 to 4 carry a payload behind a 16-bit length; the head is the marker and that length.
constexpr DWORD FIRST_PAYLOAD_MARKER = 1;
constexpr DWORD LAST_PAYLOAD_MARKER = 4;
constexpr DWORD PAYLOAD_LENGTH_SIZE = 2;
constexpr DWORD MARKER_HEAD_LENGTH = DRIVER_MARKER_LENGTH + PAYLOAD_LENGTH_SIZE;
constexpr DWORD MARKER_DIGIT_ZERO = 5;

bool IsPayloadMarker(DWORD dwCommandId) {
  return dwCommandId >= FIRST_PAYLOAD_MARKER && dwCommandId <= LAST_PAYLOAD_MARKER;
}

}  // namespace

void TParseHandler::RegisterShortDriverMarkers() {
  for (DWORD dwId = FIRST_PAYLOAD_MARKER; dwId <= LAST_PAYLOAD_MARKER; ++dwId)
    AddCommand(dwId, 2, 6, 2, dwId, DRIVER_MARKER_BYTES[dwId - 1], DRIVER_MARKER_LENGTH, dwId != LAST_PAYLOAD_MARKER);
}

bool TParseHandler::GetDriverMarkerLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength,
                                          DWORD dwMinimumBytes) {
  const THookCommand* pCommand = GetCommand(dwCommandId);
  AssertOrThrow(pCommand != nullptr, "Unknown command id", "ParseHandler", __LINE__,
                "TParseHandler::GetDriverMarkerLength");
  if (!IsPayloadMarker(dwCommandId)) {
    dwLength = pCommand->m_nPatternLength;
    return true;
  }
  if (dwAvailable < dwMinimumBytes || dwAvailable < MARKER_HEAD_LENGTH) return false;
  DWORD dwPayloadLength = pData[DRIVER_MARKER_LENGTH] | (pData[DRIVER_MARKER_LENGTH + 1] << 8);
  dwLength = dwPayloadLength + pCommand->m_nPatternLength + PAYLOAD_LENGTH_SIZE;
  return true;
}

void TParseHandler::RegisterDriverMarkers(DWORD dwCount) {
  struct TMarker {
    DWORD dwType, dwFlags, dwFunction, dwFunctionParam, bStoreData;
  };
  // Settings and job-information records go to the driver-record handling (function 2), the status
  // request to its own (3); marker 4 is dropped, marker 5 reaches the printer without its last byte.
  static const TMarker aMarkers[] = {
      {2, 6, 2, 1, 1}, {2, 6, 2, 2, 1}, {2, 6, 3, 3, 1}, {2, 4, 0, 0, 0}, {1, 64, 0, 0, 0},
  };
  for (DWORD i = 0; i < std::min<DWORD>(dwCount, std::size(aMarkers)); ++i) {
    const TMarker& marker = aMarkers[i];
    AddCommand(i + 1, marker.dwType, marker.dwFlags, marker.dwFunction, marker.dwFunctionParam,
               DRIVER_MARKER_BYTES[i], DRIVER_MARKER_LENGTH, marker.bStoreData);
  }
}

void TParseHandlerHook::RegisterCommands() { RegisterDriverMarkers(); }

bool TParseHandlerHook::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  if (IsPayloadMarker(dwCommandId))
    return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, MARKER_HEAD_LENGTH);
  if (dwCommandId == MARKER_DIGIT_ZERO) {
    dwLength += DRIVER_MARKER_LENGTH;
    return true;
  }
  dwLength = dwAvailable;
  return true;
}

void TParseHandlerDriverMarkers::RegisterCommands() { RegisterShortDriverMarkers(); }

bool TParseHandlerDriverMarkers::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                                  DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
}
