/*
 * Adapts a Windows file handle to the LZMA SDK's 7z decoder: TFileStream supplies raw reads and
 * seeks to a CLookToRead2 buffer, and SzArEx_Open and SzArEx_Extract read through that buffer into
 * the database m_db. The calls must come in this order: AllocateInputBuffer, then Open once, then
 * the entry queries and Extract. Extract keeps the last decoded block and its buffer between
 * calls. The free functions check a start header's CRC and screen entry names before extraction.
 */
#include "SevenZipArchive.h"

#include "7zAlloc.h"
#include "7zCrc.h"

#include <algorithm>

namespace {

const ISzAlloc g_allocMain = {SzAlloc, SzFree};
const ISzAlloc g_allocTemp = {SzAllocTemp, SzFreeTemp};

// Set when the archive holds Unix permissions in the upper half: not Windows attributes.
constexpr UInt32 UNIX_EXTENSION = 0x8000;
// Keeps the low 15 bits: for 0x81A48020 the Unix flag is set, so the attributes become 0x0020.
constexpr UInt32 WINDOWS_ATTRIBUTES = 0x7FFF;

// A component that Windows would resolve to the parent folder: "..", and the forms that path
// normalisation reduces to it (trailing dots and spaces are dropped from components).
bool IsParentComponent(std::wstring_view component) {
  // The component must hold at least two dots and nothing but dots and spaces: "..", "..." and ".
  // ." match, while "." and "..a" do not.
  return std::count(component.begin(), component.end(), L'.') >= 2 &&
         component.find_first_not_of(L". ") == std::wstring_view::npos;
}

}  // namespace

uint32_t SevenZipCrc(const void* pData, size_t cbData) {
  // The table is generated once, on the first call, when the static is initialised.
  static const bool bTableReady = (CrcGenerateTable(), true);
  (void)bTableReady;
  return CrcCalc(pData, cbData);
}

bool StaysInsideFolder(const std::wstring& strName) {
  if (!strName.empty() && (strName.front() == L'\\' || strName.front() == L'/')) return false;
  if (strName.find(L':') != std::wstring::npos) return false;
  std::wstring_view name(strName);
  // Running up to name.size() inclusive also checks the last component, even an empty one after a
  // trailing separator; an empty name is a single empty component and passes.
  for (size_t nStart = 0; nStart <= name.size();) {
    size_t nEnd = std::min(name.find_first_of(L"\\/", nStart), name.size());
    if (IsParentComponent(name.substr(nStart, nEnd - nStart))) return false;
    nStart = nEnd + 1;
  }
  return true;
}

CSevenZipArchive::CSevenZipArchive() {
  m_fileStream.vt.Read = [](ISeekInStreamPtr p, void* pBuffer, size_t* pcbSize) -> SRes {
    auto* pStream = reinterpret_cast<const TFileStream*>(p);
    DWORD cbRead = 0;
    // A single read asks for at most 1 GiB so that the count fits a DWORD; a short read is
    // reported through *pcbSize.
    DWORD cbWanted = static_cast<DWORD>(std::min<size_t>(*pcbSize, 1u << 30));
    BOOL bRead = ReadFile(pStream->hFile, pBuffer, cbWanted, &cbRead, nullptr);
    *pcbSize = cbRead;
    return bRead ? SZ_OK : SZ_ERROR_READ;
  };
  m_fileStream.vt.Seek = [](ISeekInStreamPtr p, Int64* pPosition, ESzSeek origin) -> SRes {
    auto* pStream = reinterpret_cast<const TFileStream*>(p);
    LARGE_INTEGER distance;
    distance.QuadPart = *pPosition;
    LARGE_INTEGER position;
    DWORD dwMethod = origin == SZ_SEEK_SET ? FILE_BEGIN : origin == SZ_SEEK_CUR ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(pStream->hFile, distance, &position, dwMethod)) return SZ_ERROR_READ;
    *pPosition = position.QuadPart;
    return SZ_OK;
  };
  m_fileStream.hFile = INVALID_HANDLE_VALUE;
  // The decoder reads through the look buffer, which AllocateInputBuffer supplies before Open.
  LookToRead2_CreateVTable(&m_lookStream, False);
  m_lookStream.realStream = &m_fileStream.vt;
  SzArEx_Init(&m_db);
}

CSevenZipArchive::~CSevenZipArchive() {
  FreeOutputBuffer();
  SzArEx_Free(&m_db, &g_allocMain);
  ISzAlloc_Free(&g_allocMain, m_lookStream.buf);
}

bool CSevenZipArchive::AllocateInputBuffer() {
  if (!m_lookStream.buf) m_lookStream.buf = static_cast<Byte*>(ISzAlloc_Alloc(&g_allocMain, INPUT_BUFFER_SIZE));
  m_lookStream.bufSize = m_lookStream.buf ? INPUT_BUFFER_SIZE : 0;
  return m_lookStream.buf != nullptr;
}

SRes CSevenZipArchive::Open(HANDLE hFile) {
  // Opening without a buffer, or a second time, fails with SZ_ERROR_PARAM.
  if (!m_lookStream.buf || m_bOpened) return SZ_ERROR_PARAM;
  m_fileStream.hFile = hFile;
  // Resets the look buffer so the decoder starts reading at the handle's current position.
  LookToRead2_INIT(&m_lookStream);
  SRes result = SzArEx_Open(&m_db, &m_lookStream.vt, &g_allocMain, &g_allocTemp);
  m_bOpened = result == SZ_OK;
  return result;
}

std::wstring CSevenZipArchive::Name(UInt32 nEntry) const {
  std::wstring strName(NameLengthWithZero(nEntry), L'\0');
  if (strName.empty()) return strName;
  SzArEx_GetFileNameUtf16(&m_db, nEntry, reinterpret_cast<UInt16*>(strName.data()));
  strName.resize(strName.size() - 1);
  return strName;
}

std::optional<FILETIME> CSevenZipArchive::ModificationTime(UInt32 nEntry) const {
  if (!SzBitWithVals_Check(&m_db.MTime, nEntry)) return std::nullopt;
  const CNtfsFileTime& time = m_db.MTime.Vals[nEntry];
  return FILETIME{time.Low, time.High};
}

std::optional<DWORD> CSevenZipArchive::Attributes(UInt32 nEntry) const {
  if (!SzBitWithVals_Check(&m_db.Attribs, nEntry)) return std::nullopt;
  UInt32 dwAttributes = m_db.Attribs.Vals[nEntry];
  return (dwAttributes & UNIX_EXTENSION) ? dwAttributes & WINDOWS_ATTRIBUTES : dwAttributes;
}

SRes CSevenZipArchive::Extract(UInt32 nEntry, const BYTE*& pData, size_t& cbData) {
  size_t nOffset = 0;
  size_t cbProcessed = 0;
  // The block index, buffer and buffer size live in members, so the decoder can reuse a block it
  // has already decoded.
  SRes result = SzArEx_Extract(&m_db, &m_lookStream.vt, nEntry, &m_nBlockIndex, &m_pOutputBuffer, &m_cbOutputBuffer,
                               &nOffset, &cbProcessed, &g_allocMain, &g_allocTemp);
  pData = result == SZ_OK ? m_pOutputBuffer + nOffset : nullptr;
  cbData = result == SZ_OK ? cbProcessed : 0;
  return result;
}

void CSevenZipArchive::FreeOutputBuffer() {
  ISzAlloc_Free(&g_allocMain, m_pOutputBuffer);
  m_pOutputBuffer = nullptr;
  m_cbOutputBuffer = 0;
  // Clearing the cached block index makes the next Extract decode its block afresh.
  m_nBlockIndex = 0xFFFFFFFF;
}
