#include "OverlayHeader.h"

#include "FileSystem.h"
#include "SevenZipArchive.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The image headers are looked for in the file's first bytes only.
constexpr DWORD IMAGE_HEADERS_READ = 4096;
// The PE header must start early enough for its signature and file header to lie in those bytes.
constexpr DWORD PE_HEADER_OFFSET_LIMIT = 3848;
constexpr BYTE PE_SIGNATURE[4] = {'P', 'E', 0, 0};

// The fields of the image headers the payload offset is computed from.
constexpr size_t DOS_PE_OFFSET = offsetof(IMAGE_DOS_HEADER, e_lfanew);
constexpr size_t PE_SECTION_COUNT = 4 + offsetof(IMAGE_FILE_HEADER, NumberOfSections);
constexpr size_t PE_OPTIONAL_HEADER_SIZE = 4 + offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader);
constexpr size_t PE_OPTIONAL_HEADER = 4 + sizeof(IMAGE_FILE_HEADER);
static_assert(DOS_PE_OFFSET == 60 && PE_SECTION_COUNT == 6 && PE_OPTIONAL_HEADER_SIZE == 20 && PE_OPTIONAL_HEADER == 24);
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40);
static_assert(offsetof(IMAGE_SECTION_HEADER, SizeOfRawData) == 16);
static_assert(offsetof(IMAGE_SECTION_HEADER, PointerToRawData) == 20);

// The runtime archive's search window, and the bytes a candidate needs in it: the signature, the
// version, the start header's CRC and the 20-byte start header.
constexpr size_t SEARCH_WINDOW = 32768;
constexpr size_t START_HEADER_BYTES = 32;
constexpr size_t START_HEADER_CRC_OFFSET = 8;
constexpr size_t START_HEADER_OFFSET = 12;
constexpr size_t START_HEADER_SIZE = 20;

// Bounded reads of the bytes read from the start of the file.
class CHeaderBytes {
public:
  CHeaderBytes(const BYTE* pData, size_t cbData) : m_pData(pData), m_cbData(cbData) {}

  bool Covers(uint64_t qwOffset, uint64_t cbField) const { return qwOffset <= m_cbData && cbField <= m_cbData - qwOffset; }
  template <typename T>
  bool Read(uint64_t qwOffset, T& value) const {
    if (!Covers(qwOffset, sizeof(T))) return false;
    memcpy(&value, m_pData + qwOffset, sizeof(T));
    return true;
  }
  bool Equals(uint64_t qwOffset, const void* pBytes, size_t cbBytes) const {
    return Covers(qwOffset, cbBytes) && memcmp(m_pData + qwOffset, pBytes, cbBytes) == 0;
  }

private:
  const BYTE* m_pData;
  size_t m_cbData;
};

// The end of the section with the greatest raw-data offset (the first of equal ones); false when
// the headers are not those of an image or its section table does not lie within the bytes read.
bool FindPayloadOffset(const CHeaderBytes& headers, uint64_t& qwPayloadOffset) {
  DWORD dwPeOffset = 0;
  if (!headers.Equals(0, "MZ", 2) || !headers.Read(DOS_PE_OFFSET, dwPeOffset)) return false;
  if (dwPeOffset >= PE_HEADER_OFFSET_LIMIT || !headers.Equals(dwPeOffset, PE_SIGNATURE, sizeof(PE_SIGNATURE))) return false;
  WORD wSections = 0;
  WORD cbOptionalHeader = 0;
  if (!headers.Read(dwPeOffset + PE_SECTION_COUNT, wSections) ||
      !headers.Read(dwPeOffset + PE_OPTIONAL_HEADER_SIZE, cbOptionalHeader)) {
    return false;
  }
  // Behind the optional header, whatever its size: 224 bytes in a 32-bit image, 240 in a 64-bit one.
  uint64_t qwTable = uint64_t(dwPeOffset) + PE_OPTIONAL_HEADER + cbOptionalHeader;
  if (!headers.Covers(qwTable, uint64_t(wSections) * sizeof(IMAGE_SECTION_HEADER))) return false;
  uint64_t qwGreatestRawOffset = 0;
  qwPayloadOffset = 0;
  for (WORD i = 0; i < wSections; ++i) {
    uint64_t qwSection = qwTable + uint64_t(i) * sizeof(IMAGE_SECTION_HEADER);
    DWORD dwRawSize = 0;
    DWORD dwRawOffset = 0;
    headers.Read(qwSection + offsetof(IMAGE_SECTION_HEADER, SizeOfRawData), dwRawSize);
    headers.Read(qwSection + offsetof(IMAGE_SECTION_HEADER, PointerToRawData), dwRawOffset);
    if (i == 0 || dwRawOffset > qwGreatestRawOffset) {
      qwGreatestRawOffset = dwRawOffset;
      qwPayloadOffset = uint64_t(dwRawOffset) + dwRawSize;
    }
  }
  return true;
}

bool IsRuntimeArchiveStart(const BYTE* pCandidate) {
  if (memcmp(pCandidate, SEVENZIP_SIGNATURE, sizeof(SEVENZIP_SIGNATURE)) != 0) return false;
  uint32_t dwStoredCrc = 0;
  memcpy(&dwStoredCrc, pCandidate + START_HEADER_CRC_OFFSET, sizeof(dwStoredCrc));
  return SevenZipCrc(pCandidate + START_HEADER_OFFSET, START_HEADER_SIZE) == dwStoredCrc;
}

}  // namespace

bool ReadOverlayHeader(LPCWSTR pProgramPath, TOverlayInfo& info) {
  CFileHandle file = OpenForReading(pProgramPath);
  if (!file.IsValid()) return false;
  std::vector<BYTE> headerBytes(IMAGE_HEADERS_READ);
  DWORD cbRead = 0;
  if (!ReadFile(file.Get(), headerBytes.data(), IMAGE_HEADERS_READ, &cbRead, nullptr)) return false;
  uint64_t qwPayloadOffset = 0;
  if (!FindPayloadOffset(CHeaderBytes(headerBytes.data(), cbRead), qwPayloadOffset)) return false;
  TOverlayHeader header{};
  if (!SeekTo(file.Get(), qwPayloadOffset + offsetof(TOverlayHeader, qwMainArchiveLength)) ||
      !ReadExactly(file.Get(), &header.qwMainArchiveLength, sizeof(header.qwMainArchiveLength)) ||
      !ReadExactly(file.Get(), &header.qwPayloadEnd, sizeof(header.qwPayloadEnd))) {
    return false;
  }
  LARGE_INTEGER fileSize;
  if (!GetFileSizeEx(file.Get(), &fileSize)) return false;
  info.qwPayloadOffset = qwPayloadOffset;
  info.qwMainArchiveLength = header.qwMainArchiveLength;
  info.qwPayloadEnd = header.qwPayloadEnd;
  info.qwFileSize = static_cast<uint64_t>(fileSize.QuadPart);
  return true;
}

bool FindRuntimeArchive(HANDLE hProgramFile, const TOverlayInfo& info, uint64_t& qwRuntimeOffset) {
  uint64_t qwWindowStart = info.MainArchiveEnd();
  LARGE_INTEGER fileSize;
  if (!GetFileSizeEx(hProgramFile, &fileSize) || !SeekTo(hProgramFile, qwWindowStart)) return false;
  std::vector<BYTE> window(SEARCH_WINDOW);
  size_t cbWindow = 0;
  for (;;) {
    DWORD cbRead = 0;
    if (!ReadFile(hProgramFile, window.data() + cbWindow, DWORD(SEARCH_WINDOW - cbWindow), &cbRead, nullptr) ||
        cbRead == 0) {
      return false;
    }
    cbWindow += cbRead;
    if (cbWindow <= START_HEADER_BYTES) continue;
    // Each position is looked at once: the last 32 bytes move to the front for the next round.
    size_t cbScanned = cbWindow - START_HEADER_BYTES;
    for (size_t nPosition = 0; nPosition < cbScanned; ++nPosition) {
      if (window[nPosition] == SEVENZIP_SIGNATURE[0] && IsRuntimeArchiveStart(window.data() + nPosition)) {
        qwRuntimeOffset = qwWindowStart + nPosition;
        return true;
      }
    }
    qwWindowStart += cbScanned;
    std::copy(window.begin() + cbScanned, window.begin() + cbWindow, window.begin());
    cbWindow = START_HEADER_BYTES;
  }
}
