#include "ParseHandler.h"

#include "Exception.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// Plain job data is passed over in runs of 256 bytes that hold none of the first bytes; a run that
// holds one is looked at in windows of 64 bytes, whose candidates come one by one out of a bit mask.
// Jobs run to megabytes, and printer languages built on ESC commands put an ESC every few bytes, so
// these two loops set the scanner's speed: AVX2 where the processor has it, SSE2 (which every x64
// processor has) otherwise. Vector compares serve up to this many distinct first bytes; beyond that
// the table lookup does.
constexpr size_t MAX_VECTOR_FIRST_BYTES = 16;
constexpr DWORD RUN_SIZE = 256;
constexpr DWORD WINDOW_SIZE = 64;

const bool g_bHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// The lanes of a block that hold one of the first bytes; N of them, or nFirst when N is 0 (a fixed
// count lets the compiler unroll the compares).
template <size_t N>
__attribute__((target("avx2"))) inline __m256i HitsAvx2(__m256i block, const __m256i* aFirst, size_t nFirst) {
  __m256i hits = _mm256_setzero_si256();
  for (size_t k = 0; k < (N ? N : nFirst); ++k) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(block, aFirst[k]));
  return hits;
}

template <size_t N>
__attribute__((target("avx2"))) DWORD SkipRunsAvx2(const BYTE* pData, DWORD i, DWORD dwLength,
                                                   const std::vector<BYTE>& vecFirst) {
  __m256i aFirst[MAX_VECTOR_FIRST_BYTES];
  const size_t nFirst = vecFirst.size();
  for (size_t k = 0; k < nFirst; ++k) aFirst[k] = _mm256_set1_epi8(static_cast<char>(vecFirst[k]));
  for (; dwLength - i >= RUN_SIZE; i += RUN_SIZE) {
    const auto* p = reinterpret_cast<const __m256i*>(pData + i);
    __m256i any = HitsAvx2<N>(_mm256_loadu_si256(p), aFirst, nFirst);
    for (int k = 1; k < 8; ++k) any = _mm256_or_si256(any, HitsAvx2<N>(_mm256_loadu_si256(p + k), aFirst, nFirst));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return i;
}

__attribute__((target("avx2"))) uint64_t WindowMaskAvx2(const BYTE* pWindow, const std::vector<BYTE>& vecFirst) {
  __m256i aFirst[MAX_VECTOR_FIRST_BYTES];
  const size_t nFirst = vecFirst.size();
  for (size_t k = 0; k < nFirst; ++k) aFirst[k] = _mm256_set1_epi8(static_cast<char>(vecFirst[k]));
  const auto* p = reinterpret_cast<const __m256i*>(pWindow);
  const auto nLow = static_cast<uint32_t>(_mm256_movemask_epi8(HitsAvx2<0>(_mm256_loadu_si256(p), aFirst, nFirst)));
  const auto nHigh = static_cast<uint32_t>(_mm256_movemask_epi8(HitsAvx2<0>(_mm256_loadu_si256(p + 1), aFirst, nFirst)));
  return nLow | (static_cast<uint64_t>(nHigh) << 32);
}

// The SSE2 forms.
template <size_t N>
inline __m128i HitsSse2(__m128i block, const __m128i* aFirst, size_t nFirst) {
  __m128i hits = _mm_setzero_si128();
  for (size_t k = 0; k < (N ? N : nFirst); ++k) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, aFirst[k]));
  return hits;
}

template <size_t N>
DWORD SkipRunsSse2(const BYTE* pData, DWORD i, DWORD dwLength, const std::vector<BYTE>& vecFirst) {
  __m128i aFirst[MAX_VECTOR_FIRST_BYTES];
  const size_t nFirst = vecFirst.size();
  for (size_t k = 0; k < nFirst; ++k) aFirst[k] = _mm_set1_epi8(static_cast<char>(vecFirst[k]));
  for (; dwLength - i >= RUN_SIZE; i += RUN_SIZE) {
    const auto* p = reinterpret_cast<const __m128i*>(pData + i);
    __m128i any = HitsSse2<N>(_mm_loadu_si128(p), aFirst, nFirst);
    for (int k = 1; k < 16; ++k) any = _mm_or_si128(any, HitsSse2<N>(_mm_loadu_si128(p + k), aFirst, nFirst));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  return i;
}

uint64_t WindowMaskSse2(const BYTE* pWindow, const std::vector<BYTE>& vecFirst) {
  __m128i aFirst[MAX_VECTOR_FIRST_BYTES];
  const size_t nFirst = vecFirst.size();
  for (size_t k = 0; k < nFirst; ++k) aFirst[k] = _mm_set1_epi8(static_cast<char>(vecFirst[k]));
  uint64_t nMask = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pWindow) + k);
    nMask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(HitsSse2<0>(block, aFirst, nFirst)))) << (16 * k);
  }
  return nMask;
}

// From i on, past the runs that hold no first byte (i itself while fewer than a run are left).
DWORD SkipRuns(const BYTE* pData, DWORD i, DWORD dwLength, const std::vector<BYTE>& vecFirst) {
  if (vecFirst.empty() || vecFirst.size() > MAX_VECTOR_FIRST_BYTES) return i;
  const bool bOne = vecFirst.size() == 1;
  if (!g_bHasAvx2)
    return bOne ? SkipRunsSse2<1>(pData, i, dwLength, vecFirst) : SkipRunsSse2<0>(pData, i, dwLength, vecFirst);
  return bOne ? SkipRunsAvx2<1>(pData, i, dwLength, vecFirst) : SkipRunsAvx2<0>(pData, i, dwLength, vecFirst);
}

// Bit k: byte k of the window (at most 64 bytes) is a first byte.
uint64_t WindowMask(const BYTE* pWindow, DWORD cbWindow, const std::array<bool, 256>& abFirst,
                    const std::vector<BYTE>& vecFirst) {
  if (cbWindow == WINDOW_SIZE && !vecFirst.empty() && vecFirst.size() <= MAX_VECTOR_FIRST_BYTES)
    return g_bHasAvx2 ? WindowMaskAvx2(pWindow, vecFirst) : WindowMaskSse2(pWindow, vecFirst);
  uint64_t nMask = 0;
  for (DWORD k = 0; k < cbWindow; ++k)
    if (abFirst[pWindow[k]]) nMask |= uint64_t(1) << k;
  return nMask;
}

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
  m_vecMatchTree.clear();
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
  m_vecMatchTree.clear();
}

bool TParseHandler::IsCandidate(const BYTE* pData, DWORD dwLength, DWORD dwPosition) const {
  return dwPosition < dwLength && m_abFirstByte[pData[dwPosition]];
}

DWORD TParseHandler::FindNextCandidate(const BYTE* pData, DWORD dwStart, DWORD dwLength) const {
  for (DWORD i = dwStart; i < dwLength;) {
    i = SkipRuns(pData, i, dwLength, m_vecFirstBytes);
    const DWORD cbWindow = std::min(WINDOW_SIZE, dwLength - i);
    const uint64_t nMask = WindowMask(pData + i, cbWindow, m_abFirstByte, m_vecFirstBytes);
    if (nMask != 0) return i + static_cast<DWORD>(__builtin_ctzll(nMask));
    i += cbWindow;
  }
  return dwLength;
}

void TParseHandler::BuildMatchTree() {
  // The tree is built with a map of children per node, then laid out breadth first so that the
  // children of each node follow one another in byte order.
  struct TBuildNode {
    std::map<BYTE, size_t> mapChildren;
    DWORD dwDepth = 0;
    DWORD nEntries = 0;
    const THookCommand* pShortest = nullptr;  // the first of the shortest in the order of registration
  };
  std::vector<TBuildNode> vecBuild(1);
  for (const auto& pCommand : m_vecCommands) {
    size_t nNode = 0;
    for (DWORD p = 0; p < pCommand->m_nPatternLength; ++p) {
      const BYTE b = pCommand->m_abPattern[p];
      auto child = vecBuild[nNode].mapChildren.find(b);
      size_t nChild = 0;
      if (child != vecBuild[nNode].mapChildren.end()) {
        nChild = child->second;
      } else {
        nChild = vecBuild.size();
        vecBuild[nNode].mapChildren[b] = nChild;
        vecBuild.emplace_back();
        vecBuild[nChild].dwDepth = p + 1;
      }
      nNode = nChild;
      TBuildNode& node = vecBuild[nNode];
      ++node.nEntries;
      if (!node.pShortest || pCommand->m_nPatternLength < node.pShortest->m_nPatternLength)
        node.pShortest = pCommand.get();
    }
  }
  std::vector<size_t> vecOrder{0};  // build index of each laid-out node
  std::vector<DWORD> vecIndex(vecBuild.size());  // laid-out index of each build node
  for (size_t k = 0; k < vecOrder.size(); ++k) {
    for (const auto& child : vecBuild[vecOrder[k]].mapChildren) {
      vecIndex[child.second] = static_cast<DWORD>(vecOrder.size());
      vecOrder.push_back(child.second);
    }
  }
  m_vecMatchTree.assign(vecOrder.size(), TMatchNode{});
  for (size_t k = 0; k < vecOrder.size(); ++k) {
    const TBuildNode& built = vecBuild[vecOrder[k]];
    TMatchNode& node = m_vecMatchTree[k];
    for (const auto& child : built.mapChildren) node.aChildBytes[child.first / 64] |= uint64_t(1) << (child.first % 64);
    if (!built.mapChildren.empty()) node.dwFirstChild = vecIndex[built.mapChildren.begin()->second];
    node.bUnique = built.nEntries == 1;
    if (built.pShortest && built.pShortest->m_nPatternLength == built.dwDepth) node.pEndsHere = built.pShortest;
  }
  m_adwFirstNode.fill(0);
  for (const auto& child : vecBuild[0].mapChildren) m_adwFirstNode[child.first] = vecIndex[child.second];
}

DWORD TParseHandler::Child(const TMatchNode& node, BYTE b) const {
  const unsigned nWord = b / 64;
  const uint64_t nBit = uint64_t(1) << (b % 64);
  if (!(node.aChildBytes[nWord] & nBit)) return 0;
  DWORD dwRank = static_cast<DWORD>(__builtin_popcountll(node.aChildBytes[nWord] & (nBit - 1)));
  for (unsigned k = 0; k < nWord; ++k) dwRank += static_cast<DWORD>(__builtin_popcountll(node.aChildBytes[k]));
  return node.dwFirstChild + dwRank;
}

TParseHandler::EMatch TParseHandler::MatchAt(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId) {
  if (m_vecMatchTree.empty()) BuildMatchTree();
  // Node by node along the data: a node stands for the entries whose patterns begin with the d bytes
  // read so far. One entry left that ends here is found; where no entry goes on, the shortest one
  // that ended at the node before is found, or the first byte is printer data.
  const DWORD dwFirst = m_adwFirstNode[pData[0]];
  if (dwFirst == 0) return EMatch::PRINTER_DATA;
  const TMatchNode* pNode = &m_vecMatchTree[dwFirst];
  for (DWORD d = 1;; ++d) {
    if (pNode->bUnique && pNode->pEndsHere) {
      dwCommandId = pNode->pEndsHere->m_nID;
      return EMatch::COMMAND;
    }
    // Entries still match where the data ends, or beyond the longest pattern (duplicates of it).
    if (d >= static_cast<DWORD>(m_nMaxPatternLength) || d >= dwLength) return EMatch::MORE_DATA;
    const DWORD dwChild = Child(*pNode, pData[d]);
    if (dwChild == 0) {
      if (!pNode->pEndsHere) return EMatch::PRINTER_DATA;
      dwCommandId = pNode->pEndsHere->m_nID;
      return EMatch::COMMAND;
    }
    pNode = &m_vecMatchTree[dwChild];
  }
}

bool TParseHandler::FindCommand(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId, DWORD& dwSkip) {
  dwCommandId = HOOK_COMMAND_NONE;
  dwSkip = 0;
  if (dwLength == 0) return false;
  if (!IsCandidate(pData, dwLength, 0)) {
    dwSkip = FindNextCandidate(pData, 1, dwLength);
    return false;
  }
  switch (MatchAt(pData, dwLength, dwCommandId)) {
    case EMatch::COMMAND: return true;
    case EMatch::MORE_DATA: return false;
    case EMatch::PRINTER_DATA: break;
  }
  dwSkip = 1;
  return false;
}

bool TParseHandler::FindNextCommand(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId, DWORD& dwSkip) {
  dwCommandId = HOOK_COMMAND_NONE;
  // The candidates of a window come out of its mask one by one: where a printer language puts an ESC
  // every few bytes, the window is compared once for all of them. A window without any starts a run
  // of plain data, passed over in whole runs.
  for (DWORD i = 0; i < dwLength;) {
    const DWORD cbWindow = std::min(WINDOW_SIZE, dwLength - i);
    uint64_t nMask = WindowMask(pData + i, cbWindow, m_abFirstByte, m_vecFirstBytes);
    if (nMask == 0) {
      i = SkipRuns(pData, i + cbWindow, dwLength, m_vecFirstBytes);
      continue;
    }
    for (; nMask != 0; nMask &= nMask - 1) {
      const DWORD dwAt = i + static_cast<DWORD>(__builtin_ctzll(nMask));
      const EMatch eMatch = MatchAt(pData + dwAt, dwLength - dwAt, dwCommandId);
      if (eMatch == EMatch::PRINTER_DATA) continue;
      dwSkip = dwAt;
      return eMatch == EMatch::COMMAND;
    }
    i += cbWindow;
  }
  dwSkip = dwLength;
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
