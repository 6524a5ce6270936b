// The package finds its header behind its own image and its runtime archive behind the main one,
// in packages made from the built program and in images made for the purpose.

#include "FileSystem.h"
#include "OverlayHeader.h"
#include "PackageFiles.h"
#include "SevenZipArchive.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The folder is made on the first call only, by FreshTestFolder for whichever test runs first.
// Every test of this file that uses WorkFile then shares that one folder, and a call with the same
// name overwrites the file left by the last one.
std::wstring WorkFile(const std::wstring& strName) {
  static const std::wstring strFolder = FreshTestFolder();
  return strFolder + L"\\" + strName;
}

// ReadOverlayHeader takes a path, so the bytes are written to disk first. With the default name,
// each call replaces the file written by the previous call.
bool ReadHeaderOf(const TBytes& file, TOverlayInfo& info, const std::wstring& strName = L"package.exe") {
  WriteBytes(WorkFile(strName), file);
  return ReadOverlayHeader(WorkFile(strName).c_str(), info);
}

// A minimal image: "MZ", the PE header at 64, and section headers of (raw offset, raw size).
TBytes MakeImage(WORD cbOptionalHeader, const std::vector<std::pair<DWORD, DWORD>>& vecSections) {
  constexpr DWORD PE_OFFSET = 64;
  // The image is 1024 zero bytes, so the PE header and the section table must end before byte
  // 1024. With a 240-byte optional header the table starts at 64 + 24 + 240 = 328, and three
  // 40-byte entries reach 448.
  TBytes image(1024, 0);
  image[0] = 'M';
  image[1] = 'Z';
  // Offset 60 holds the four-byte offset of the PE header, the field a loader follows from the
  // "MZ" header.
  PutAt(image, 60, PE_OFFSET);
  memcpy(image.data() + PE_OFFSET, "PE\0\0", 4);
  // Within the PE header, offset 6 holds the section count and offset 20 the optional header's
  // size. The section table follows the 24-byte file header plus the optional header.
  PutAt(image, PE_OFFSET + 6, WORD(vecSections.size()));
  PutAt(image, PE_OFFSET + 20, cbOptionalHeader);
  size_t nSection = PE_OFFSET + 24 + cbOptionalHeader;
  for (auto [dwRawOffset, dwRawSize] : vecSections) {
    // In each 40-byte section header, offset 16 is the raw size and offset 20 the raw offset; no
    // other field of the entry is set.
    PutAt(image, nSection + 16, dwRawSize);
    PutAt(image, nSection + 20, dwRawOffset);
    nSection += 40;
  }
  return image;
}

// The image followed, at the offset, by a package header of L = 5 and E = 7.
TBytes WithHeaderAt(TBytes image, size_t nOffset) {
  // Every payload offset used with this is above 1024, so the resize pads the image with zeros up
  // to the offset instead of cutting it.
  image.resize(nOffset, 0);
  // L and E need not fit this image: the tests that use it check only the fields read, not whether
  // the result is usable.
  TOverlayHeader header{{'Z', 'K'}, 5, 7};
  const BYTE* pHeader = reinterpret_cast<const BYTE*>(&header);
  image.insert(image.end(), pHeader, pHeader + sizeof(header));
  return image;
}

TEST(ReadOverlayHeader, FindsTheHeaderBehindTheBuiltProgram) {
  TBytes program = ReadBytes(ProgramPath());
  TBytes mainArchive = TestArchive(L"main.7z");
  TBytes package = MakePackage(program, mainArchive, TestArchive(L"runtime.7z"));
  TOverlayInfo info;
  // The payload must start right after the program's bytes and end at the package's end. The last
  // check confirms that MainArchiveOffset lands on the main archive's signature, just past the
  // header.
  ASSERT_TRUE(ReadHeaderOf(package, info));
  EXPECT_EQ(program.size(), info.qwPayloadOffset);
  EXPECT_EQ(mainArchive.size(), info.qwMainArchiveLength);
  EXPECT_EQ(package.size(), info.qwPayloadEnd);
  EXPECT_TRUE(info.IsUsable());
  EXPECT_EQ(0, memcmp(package.data() + info.MainArchiveOffset(), SEVENZIP_SIGNATURE, sizeof(SEVENZIP_SIGNATURE)));
}

TEST(ReadOverlayHeader, TakesTheEndOfTheSectionWithTheGreatestRawOffset) {
  struct TCase {
    const char* pName;
    WORD cbOptionalHeader;
    std::vector<std::pair<DWORD, DWORD>> vecSections;
    uint64_t qwPayloadOffset;
  };
  // In the third case the greatest raw offset is 0x800, so the end is 0x800 + 0x10 = 0x810, even
  // though 0x600 + 0x80 comes later in the table. In the fourth case both sections sit at 0x600,
  // and the first one's size gives 0x620 rather than 0x600 + 0x300. The optional header sizes 224
  // and 240 move the section table by 16 bytes.
  const TCase cases[] = {
      {"64-bit layout, last section greatest", 240, {{0x400, 0x200}, {0x600, 0x80}}, 0x680},
      {"32-bit layout", 224, {{0x400, 0x200}, {0x600, 0x80}}, 0x680},
      {"greatest offset not last in the table", 240, {{0x400, 0x200}, {0x800, 0x10}, {0x600, 0x80}}, 0x810},
      {"an equal later offset does not replace the first", 240, {{0x600, 0x20}, {0x600, 0x300}}, 0x620},
  };
  for (const TCase& test : cases) {
    TOverlayInfo info;
    // The header is placed exactly at the expected payload offset, so a reader that computed any
    // other offset would find other bytes there.
    ASSERT_TRUE(ReadHeaderOf(WithHeaderAt(MakeImage(test.cbOptionalHeader, test.vecSections), test.qwPayloadOffset), info))
        << test.pName;
    EXPECT_EQ(test.qwPayloadOffset, info.qwPayloadOffset) << test.pName;
    EXPECT_EQ(5u, info.qwMainArchiveLength) << test.pName;
    EXPECT_EQ(7u, info.qwPayloadEnd) << test.pName;
  }
}

TEST(ReadOverlayHeader, ReportsDamagedPackages) {
  const TBytes package = MakePackage(L"main.7z", L"runtime.7z");
  const size_t nHeader = ReadBytes(ProgramPath()).size();
  // This is read from the undamaged package, which starts with the program's own bytes, so the
  // damage cases can aim at the real PE header's fields.
  const DWORD dwPeOffset = *reinterpret_cast<const DWORD*>(package.data() + 60);
  struct TCase {
    const char* pName;
    std::function<void(TBytes&)> damage;
    bool bReads;
  };
  // The main archive length lies at nHeader + 2 and the payload end at nHeader + 10, after the two
  // signature letters. Cases marked true still read a header but with unusable values; the others
  // must fail to read at all.
  const TCase cases[] = {
      {"main archive length 0", [&](TBytes& file) { PutAt(file, nHeader + 2, uint64_t(0)); }, true},
      {"payload end 0", [&](TBytes& file) { PutAt(file, nHeader + 10, uint64_t(0)); }, true},
      {"no MZ", [](TBytes& file) { file[1] = 'X'; }, false},
      {"PE header at 3848", [](TBytes& file) { PutAt(file, 60, DWORD(3848)); }, false},
      {"PE header far beyond", [](TBytes& file) { PutAt(file, 60, DWORD(0xFFFFFFF0)); }, false},
      {"no PE signature", [&](TBytes& file) { file[dwPeOffset + 1] = 'X'; }, false},
      {"section table beyond the bytes read", [&](TBytes& file) { PutAt(file, dwPeOffset + 20, WORD(0xFFFF)); }, false},
      {"header cut short", [&](TBytes& file) { file.resize(nHeader + 12); }, false},
      {"no sections", [&](TBytes& file) { PutAt(file, dwPeOffset + 6, WORD(0)); }, true},
  };
  for (const TCase& test : cases) {
    TBytes damaged = package;
    test.damage(damaged);
    TOverlayInfo info;
    EXPECT_EQ(test.bReads, ReadHeaderOf(damaged, info)) << test.pName;
    // A damaged package may read, but none may come out usable.
    EXPECT_FALSE(test.bReads && info.IsUsable()) << test.pName;
  }
  TOverlayInfo info;
  // A file that does not exist reads as failure.
  EXPECT_FALSE(ReadOverlayHeader(WorkFile(L"no-such-package.exe").c_str(), info));
}

// The main archive must fit between the header and the end of the program file; the length is the
// file's, so it may be any 64-bit number.
TEST(ReadOverlayHeader, AMainArchiveThatCannotLieInsideTheFileIsDamaged) {
  const TBytes package = MakePackage(L"main.7z", L"runtime.7z");
  const size_t nHeader = ReadBytes(ProgramPath()).size();
  // These are the bytes after the header: the main archive and the runtime archive, since
  // MakePackage adds no padding by default.
  const uint64_t qwRoom = package.size() - nHeader - sizeof(TOverlayHeader);
  struct TCase {
    const char* pName;
    uint64_t qwLength;
    bool bUsable;
  };
  const TCase cases[] = {
      {"2^64 - 1 (the end would wrap around)", UINT64_MAX, false},
      {"2^63", uint64_t(1) << 63, false},
      {"up to the file's last byte", qwRoom, true},
      {"one byte beyond the file", qwRoom + 1, false},
  };
  for (const TCase& test : cases) {
    TBytes file = package;
    // Only the length is overwritten, so the file size and the payload end stay those of the real
    // package. With length qwRoom the main archive ends on the file's last byte; with qwRoom + 1
    // it ends one byte past it.
    PutAt(file, nHeader + 2, test.qwLength);
    TOverlayInfo info;
    ASSERT_TRUE(ReadHeaderOf(file, info)) << test.pName;
    // qwFileSize is the size of the file on disk, recorded whatever the length says.
    EXPECT_EQ(package.size(), info.qwFileSize) << test.pName;
    EXPECT_EQ(test.bUsable, info.IsUsable()) << test.pName;
  }
}

TEST(ReadOverlayHeader, IgnoresTheSignatureLetters) {
  TBytes package = MakePackage(L"main.7z", L"runtime.7z");
  // The two letters are replaced by 'x' and a zero byte, yet the header still reads and is usable,
  // so the reader accepts any letters there.
  size_t nHeader = ReadBytes(ProgramPath()).size();
  package[nHeader] = 'x';
  package[nHeader + 1] = 0;
  TOverlayInfo info;
  ASSERT_TRUE(ReadHeaderOf(package, info));
  EXPECT_TRUE(info.IsUsable());
}

// The runtime archive's search, on a file of 18 bytes, the main archive, padding and the runtime
// archive (the payload offset taken as 0).
class FindRuntimeArchiveTest : public ::testing::Test {
protected:
  // The file is built anew on each call, written to search.bin and searched through an open
  // handle. The info is filled in directly instead of read from the zeroed header.
  bool Find(const TBytes& padding, uint64_t& qwFound, bool bWithRuntime = true) {
    TBytes file(sizeof(TOverlayHeader), 0);
    file.insert(file.end(), m_main.begin(), m_main.end());
    file.insert(file.end(), padding.begin(), padding.end());
    if (bWithRuntime) file.insert(file.end(), m_runtime.begin(), m_runtime.end());
    WriteBytes(WorkFile(L"search.bin"), file);
    CFileHandle handle = OpenForReading(WorkFile(L"search.bin").c_str());
    // The payload end and the file size are both the file's length, so the search may run up to
    // the file's last byte.
    TOverlayInfo info{0, m_main.size(), file.size(), file.size()};
    return FindRuntimeArchive(handle.Get(), info, qwFound);
  }
  // For example, with 1000 bytes of padding the runtime archive starts at sizeof(TOverlayHeader) +
  // main size + 1000.
  uint64_t RuntimeOffset(size_t cbPadding) const { return sizeof(TOverlayHeader) + m_main.size() + cbPadding; }

  TBytes m_main = TestArchive(L"main.7z");
  TBytes m_runtime = TestArchive(L"runtime.7z");
};

// The padding sizes, counted from the main archive's end, are chosen around that window. At 32735
// and 32736 the archive starts one byte before, and at, the first of the last 32 bytes. At 32765
// only three bytes remain before the window's end, fewer than a 7z signature holds. At 70000 the
// window must move more than twice.
TEST_F(FindRuntimeArchiveTest, FindsTheArchiveBehindTheMainArchiveAndAnyPadding) {
  // The window is 32768 bytes and moves on by all but its last 32: the archive's first bytes may
  // lie just before its end, or straddle it.
  for (size_t cbPadding : {size_t(0), size_t(1), size_t(1000), size_t(32735), size_t(32736), size_t(32765), size_t(70000)}) {
    uint64_t qwFound = 0;
    ASSERT_TRUE(Find(TBytes(cbPadding, 0x37), qwFound)) << cbPadding;
    EXPECT_EQ(RuntimeOffset(cbPadding), qwFound) << cbPadding;
  }
}

TEST_F(FindRuntimeArchiveTest, PassesOverSignaturesWhoseStartHeaderDoesNotCheckOut) {
  // The decoy is the runtime archive's own first 32 bytes, its start header, placed right after
  // the main archive. Byte 20 changes but the signature does not, so a search that trusted the
  // signature alone would stop here; the real archive lies 32 bytes further on.
  TBytes padding(m_runtime.begin(), m_runtime.begin() + 32);
  padding[20] ^= 0x01;  // the start header no longer matches its CRC
  uint64_t qwFound = 0;
  ASSERT_TRUE(Find(padding, qwFound));
  EXPECT_EQ(RuntimeOffset(padding.size()), qwFound);
}

TEST_F(FindRuntimeArchiveTest, FailsWithoutARuntimeArchive) {
  uint64_t qwFound = 0;
  // First 100000 zero bytes, then nothing at all after the main archive, which then reaches the
  // file's end; both searches must fail.
  EXPECT_FALSE(Find(TBytes(100000, 0), qwFound, false));
  EXPECT_FALSE(Find({}, qwFound, false));
}

// The packer's packages, of both builds: the header code reads the real 32-bit package as well
// (it only parses bytes).
TEST(BuiltPackages, CarryTheirArchivesWhereTheHeaderSays) {
  const std::wstring strI686 = WindowsPath(PACKAGE_I686_BUILD);
  struct TBuild {
    std::wstring strProgram;
    std::wstring strPackage;
    WORD wMachine;
  };
  std::vector<TBuild> vecBuilds = {{ProgramPath(), WindowsPath(PACKAGE_SAMPLE), IMAGE_FILE_MACHINE_AMD64}};
  // A missing 32-bit build is reported as a failure, but the 64-bit package is still checked.
  if (GetFileAttributesW(strI686.c_str()) != INVALID_FILE_ATTRIBUTES) {
    vecBuilds.push_back({strI686 + L"\\bin\\Sentravo.exe", strI686 + L"\\bin\\SentravoSample.exe", IMAGE_FILE_MACHINE_I386});
  } else {
    ADD_FAILURE() << "no i686 build at " << std::string(strI686.begin(), strI686.end())
                  << " (tools/build.sh makes it beside the x86_64 build)";
  }
  for (const TBuild& build : vecBuilds) {
    std::string strName(build.strPackage.begin(), build.strPackage.end());
    TBytes program = ReadBytes(build.strProgram);
    TBytes package = ReadBytes(build.strPackage);
    ASSERT_GT(package.size(), program.size()) << strName;
    // The machine field, four bytes into the PE header, shows that each program comes from the
    // expected build. The memcmp shows that the package begins with that program's exact bytes.
    DWORD dwPeOffset = *reinterpret_cast<const DWORD*>(program.data() + 60);
    EXPECT_EQ(build.wMachine, *reinterpret_cast<const WORD*>(program.data() + dwPeOffset + 4)) << strName;
    EXPECT_EQ(0, memcmp(program.data(), package.data(), program.size())) << strName;

    TOverlayInfo info;
    ASSERT_TRUE(ReadOverlayHeader(build.strPackage.c_str(), info)) << strName;
    EXPECT_TRUE(info.IsUsable()) << strName;
    EXPECT_EQ(program.size(), info.qwPayloadOffset) << strName;
    EXPECT_EQ(package.size(), info.qwPayloadEnd) << strName;
    CFileHandle file = OpenForReading(build.strPackage.c_str());
    uint64_t qwRuntime = 0;
    ASSERT_TRUE(FindRuntimeArchive(file.Get(), info, qwRuntime)) << strName;
    // In the packages the packer made, the runtime archive starts exactly where the main archive
    // ends, with no padding.
    EXPECT_EQ(info.MainArchiveEnd(), qwRuntime) << strName;
  }
}

}  // namespace
