// Language ids: names, value names, settings-record tags and the driver-private DEVMODE part.

#include "LanguageTable.h"

#include "DriverDevmode.h"
#include "FakeSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Names past the last known id fall back to "UNKNOWN", as 101 does here while 100 still has a
// name. The value-name lookup is case sensitive and rejects a trailing extra letter. A null name
// gives 0, as an unknown one does.
TEST(BiDirType, NamesValueNamesAndTags) {
  EXPECT_STREQ("ZPL", GetBiDirTypeName(13));
  EXPECT_STREQ("XML", GetBiDirTypeName(100));
  EXPECT_STREQ("UNKNOWN", GetBiDirTypeName(101));

  struct {
    const wchar_t* pszValueName;
    EBiDirType eExpected;
  } valueNames[] = {
      {L"QVMGetStatusZPL", 13},    {L"QVMGetStatuszpl", 0}, {L"QVMGetStatusHITACHI", 0},
      {L"QVMGetStatusNONE", 0},    {L"QVMGetStatusZPLX", 0}, {L"QVMGetStatusREA_Las", 84},
      {L"QVMGetStatusDELETED_1", 79}, {nullptr, 0},
  };
  for (const auto& c : valueNames)
    EXPECT_EQ(c.eExpected, GetBiDirTypeFromValueName(c.pszValueName)) << (c.pszValueName ? c.pszValueName : L"null");

  // Tags shorter than eight bytes are padded with zero bytes by the aggregate initialiser. So "DP"
  // and "DP " differ only by the space, and only the first is known.
  struct {
    BYTE abTag[8];
    EBiDirType eExpected;
  } tags[] = {
      {{'D', 'P'}, 4}, {{'D', 'P', 'O', 'L', 'D'}, 5}, {{'L', 'E', 'I', 'B', 'I', 'N', 'G', 'E'}, 0},
      {{'H', 'I', 'T', 'A', 'C', 'H', 'I'}, 0}, {{'D', 'P', ' '}, 0}, {{'S', 'L', 'C', 'S'}, 99},
  };
  for (const auto& c : tags) EXPECT_EQ(c.eExpected, GetBiDirTypeFromTag(c.abTag)) << c.abTag;
}

// Each of the three marks must yield the LayoutA values in the order passed (13, 2, 30, 1). The
// printer handle must also be closed again, leaving m_nOpenPrinters at 0.
TEST(DevmodeSettings, LayoutAReadsTheIdAndTheJobValues) {
  for (const char* pszMark : {"VORNLbl64", "VORNZDNZP", "VORNGDI  "}) {
    CFakeSystem system;
    system.m_vecDevmode = CDriverDevmode(200, pszMark).LayoutA(13, 2, 30, 1).m_vecBytes;
    TDevmodeSettings settings = ReadDevmodeSettings(system, L"P");
    EXPECT_EQ(1, settings.bFound) << pszMark;
    EXPECT_EQ(13u, settings.dwBiDirType);
    EXPECT_EQ(2u, settings.dwPrintMode);
    EXPECT_EQ(30u, settings.dwFailedJobTimeout);
    EXPECT_EQ(1u, settings.dwDeleteFailedJob);
    EXPECT_EQ(0, system.m_nOpenPrinters);
  }
}

// A layout B carries no job values, so the print mode reads 0 and both failed-job fields report
// DEVMODE_VALUE_ABSENT. The id 99 is found only if the reader computes its place from the layout's
// values.
TEST(DevmodeSettings, LayoutBComputesWhereTheIdIs) {
  CFakeSystem system;
  CDriverDevmode devmode(400, "VORNGDI  ");
  devmode.LayoutB(10, 20, 150, 3).Put(devmode.End() - 200, DWORD(99));  // 603 - 600 - 200 - 3 = -200
  system.m_vecDevmode = devmode.m_vecBytes;
  TDevmodeSettings settings = ReadDevmodeSettings(system, L"P");
  EXPECT_EQ(1, settings.bFound);
  EXPECT_EQ(99u, settings.dwBiDirType);
  EXPECT_EQ(0u, settings.dwPrintMode);
  EXPECT_EQ(DEVMODE_VALUE_ABSENT, settings.dwDeleteFailedJob);
  EXPECT_EQ(DEVMODE_VALUE_ABSENT, settings.dwFailedJobTimeout);
}

// A private part of a layout A that ends 60 bytes into the DEVMODE: its values would lie before it.
std::vector<BYTE> ShortLayoutA() {
  // dmSize 40 plus dmDriverExtra 20 ends the private part at byte 60. The marks at bytes 44 and 51
  // lie inside it, so only the values' place is out of range.
  CDriverDevmode devmode(0, nullptr);
  devmode.Put(offsetof(DEVMODEW, dmSize), WORD(40)).Put(offsetof(DEVMODEW, dmDriverExtra), WORD(20));
  memcpy(&devmode.m_vecBytes[44], "Vorn", 4);
  memcpy(&devmode.m_vecBytes[51], "VORNLbl64", 9);
  return devmode.m_vecBytes;
}

TEST(DevmodeSettings, AnythingElseIsNotTheDriversAndNothingIsReadOutsideTheBuffer) {
  // Each crafted case starts from a readable layout A and changes one field, so the rejection is
  // due to that field alone.
  auto Crafted = [](auto change) {
    CDriverDevmode devmode(200, "VORNLbl64");
    devmode.LayoutA(13, 0, 0, 0);
    change(devmode);
    return devmode.m_vecBytes;
  };
  struct {
    const char* pszCase;
    std::vector<BYTE> vecDevmode;
  } cases[] = {
      {"no private part", CDriverDevmode(0, nullptr).m_vecBytes},
      {"a 14-byte private part", CDriverDevmode(14, "VORNLbl64").m_vecBytes},
      {"another mark", CDriverDevmode(200, "OTHERMARK").m_vecBytes},
      {"too short for dmSize", std::vector<BYTE>(60)},
      {"dmDriverExtra beyond the buffer", Crafted([](CDriverDevmode& d) { d.Put(offsetof(DEVMODEW, dmDriverExtra), WORD(60000)); })},
      {"dmSize beyond the buffer", Crafted([](CDriverDevmode& d) { d.Put(offsetof(DEVMODEW, dmSize), WORD(60000)); })},
      {"layout A too short for its values", ShortLayoutA()},
      {"layout B id before the buffer", CDriverDevmode(100, "VORNGDI  ").LayoutB(100, 100, 0, 0).m_vecBytes},
      {"layout B id behind the buffer", CDriverDevmode(100, "VORNGDI  ").LayoutB(0, 0, 0, -5000).m_vecBytes},
  };
  // Every case must leave bFound at 0 and the id at 0xFFFFFFFF, whatever made the DEVMODE
  // unusable.
  for (const auto& c : cases) {
    CFakeSystem system;
    system.m_vecDevmode = c.vecDevmode;
    TDevmodeSettings settings = ReadDevmodeSettings(system, L"P");
    EXPECT_EQ(0, settings.bFound) << c.pszCase;
    EXPECT_EQ(0xFFFFFFFFu, settings.dwBiDirType) << c.pszCase;
  }
}

// A printer that cannot be opened gives bFound 0 with the last error left at 170. A
// DocumentProperties result of -1 also gives nothing, and the handle opened for it must still be
// closed.
TEST(DevmodeSettings, APrinterThatCannotBeReadGivesNothing) {
  CFakeSystem closed;
  closed.m_bPrinterOpenable = false;
  EXPECT_EQ(0, ReadDevmodeSettings(closed, L"P").bFound);
  EXPECT_EQ(170u, GetLastError());

  CFakeSystem refusing;
  refusing.m_vecDevmode = CDriverDevmode(200, "VORNLbl64").LayoutA(13, 0, 0, 0).m_vecBytes;
  refusing.m_nDocumentPropertiesResult = -1;
  EXPECT_EQ(0, ReadDevmodeSettings(refusing, L"P").bFound);
  EXPECT_EQ(0, refusing.m_nOpenPrinters);
}

}  // namespace
