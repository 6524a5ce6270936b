#pragma once
// The package's payload behind its own image. The program file holds, in this order: the image as
// the linker wrote it, ending with its last section at the payload offset P; the package header;
// the main 7z archive with the driver files (L bytes); the runtime 7z archive with ZKCore.dll and
// its wizard files, ending at the payload end E; and whatever follows (a signature block).

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The package header at P; numbers little-endian.
struct TOverlayHeader {
  char achSignature[2];           // "ZK", never read or checked
  uint64_t qwMainArchiveLength;   // L; a package without a main archive is damaged
  uint64_t qwPayloadEnd;          // E, the file offset at which the runtime archive ends; not 0
};
#pragma pack(pop)

static_assert(sizeof(TOverlayHeader) == 18);
static_assert(offsetof(TOverlayHeader, qwMainArchiveLength) == 2);
static_assert(offsetof(TOverlayHeader, qwPayloadEnd) == 10);

// What ReadOverlayHeader finds in the program file.
struct TOverlayInfo {
  uint64_t qwPayloadOffset = 0;      // P
  uint64_t qwMainArchiveLength = 0;  // L
  uint64_t qwPayloadEnd = 0;         // E
  uint64_t qwFileSize = 0;           // of the program file

  // A package with a zero among P, L and E is damaged, and so is one whose main archive cannot lie
  // inside the program file. L comes from the file: it is compared with the room left behind the
  // header, never added to the header's offset, so no value of it can wrap around.
  bool IsUsable() const {
    return qwPayloadOffset != 0 && qwMainArchiveLength != 0 && qwPayloadEnd != 0 && MainArchiveOffset() <= qwFileSize &&
           qwMainArchiveLength <= qwFileSize - MainArchiveOffset();
  }
  uint64_t MainArchiveOffset() const { return qwPayloadOffset + sizeof(TOverlayHeader); }
  // Where the search for the runtime archive starts.
  uint64_t MainArchiveEnd() const { return MainArchiveOffset() + qwMainArchiveLength; }
};

// Reads the image's headers and the package header of the program file; false when the file cannot
// be opened, is no image of the expected form, or the header cannot be read whole.
bool ReadOverlayHeader(LPCWSTR pProgramPath, TOverlayInfo& info);

// Searches the open program file, from the end of the main archive on, for the first 7z signature
// whose start header checks out; false when none is found.
bool FindRuntimeArchive(HANDLE hProgramFile, const TOverlayInfo& info, uint64_t& qwRuntimeOffset);
