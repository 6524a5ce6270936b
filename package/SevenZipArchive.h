#pragma once
// A 7z archive inside the program file, read with the LZMA SDK's decoder. The archive starts where
// the file is positioned when it is opened. Results are the decoder's codes (SZ_OK, SZ_ERROR_...).

#include <windows.h>

#include "7z.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The six bytes every 7z archive begins with.
inline constexpr BYTE SEVENZIP_SIGNATURE[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};

// The CRC-32 that 7z archives use.
uint32_t SevenZipCrc(const void* pData, size_t cbData);

// False when an entry of this name would be written outside the folder it is extracted into: a
// ".." component, a leading separator, a drive prefix or any other colon ("\" and "/" both separate).
bool StaysInsideFolder(const std::wstring& strName);

class CSevenZipArchive {
public:
  // The size of the buffer the decoder reads the file through.
  static constexpr size_t INPUT_BUFFER_SIZE = 262144;

  CSevenZipArchive();
  ~CSevenZipArchive();
  CSevenZipArchive(const CSevenZipArchive&) = delete;
  CSevenZipArchive& operator=(const CSevenZipArchive&) = delete;

  bool AllocateInputBuffer();
  // Opens the archive that starts at the file's current position; needs the input buffer.
  SRes Open(HANDLE hFile);

  UInt32 EntryCount() const { return m_db.NumFiles; }
  // The entry's name as stored, with its terminating zero counted.
  size_t NameLengthWithZero(UInt32 nEntry) const { return SzArEx_GetFileNameUtf16(&m_db, nEntry, nullptr); }
  std::wstring Name(UInt32 nEntry) const;
  bool IsFolder(UInt32 nEntry) const { return SzArEx_IsDir(&m_db, nEntry); }
  uint64_t Size(UInt32 nEntry) const { return SzArEx_GetFileSize(&m_db, nEntry); }
  std::optional<FILETIME> ModificationTime(UInt32 nEntry) const;
  // The entry's Windows attributes, when the archive holds them.
  std::optional<DWORD> Attributes(UInt32 nEntry) const;

  // Decodes the entry; the data stay valid until the next call or FreeOutputBuffer. The decoded
  // block is kept, so entries of one solid block are decoded once.
  SRes Extract(UInt32 nEntry, const BYTE*& pData, size_t& cbData);
  void FreeOutputBuffer();

private:
  // The file as the decoder's seekable input.
  struct TFileStream {
    ISeekInStream vt;
    HANDLE hFile;
  };

  TFileStream m_fileStream{};
  CLookToRead2 m_lookStream{};
  CSzArEx m_db{};
  bool m_bOpened = false;
  UInt32 m_nBlockIndex = 0xFFFFFFFF;
  Byte* m_pOutputBuffer = nullptr;
  size_t m_cbOutputBuffer = 0;
};
