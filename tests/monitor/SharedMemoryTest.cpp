// Status publication into the status application's shared memory, with the mappings created here
// the way the application creates them.

#include "SharedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr DWORD PAGE = 4096;  // a mapping of one page gives a view of exactly that size
constexpr BYTE SENTINEL = 0xA5;
constexpr DWORD APPLICATION_WORD = 0x12345678;
const std::string PRINTER = "Label Printer 1";
const std::string OTHER_PRINTER = "Other Printer";

// A named mapping as the status application creates it, filled with the sentinel.
class CAppMapping {
public:
  CAppMapping(const std::wstring& strName, DWORD cb) : m_cb(cb) {
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cb, strName.c_str());
    m_pView = static_cast<BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!m_pView) throw std::runtime_error("cannot create the mapping");
    memset(m_pView, SENTINEL, cb);
  }
  ~CAppMapping() {
    UnmapViewOfFile(m_pView);
    CloseHandle(m_hMapping);
  }

  void Put(size_t offset, const void* pData, size_t cb) { memcpy(m_pView + offset, pData, cb); }
  template <typename T>
  void Put(size_t offset, const T& value) {
    Put(offset, &value, sizeof(T));
  }
  template <typename T>
  T Get(size_t offset) const {
    T value;
    memcpy(&value, m_pView + offset, sizeof(T));
    return value;
  }
  std::vector<BYTE> Bytes() const { return {m_pView, m_pView + m_cb}; }

private:
  HANDLE m_hMapping;
  BYTE* m_pView;
  DWORD m_cb;
};

// The main table: the valid-table word, the slot count and the in-use bytes, zeros behind them.
std::unique_ptr<CAppMapping> MainTable(const std::vector<BYTE>& inUse, WORD wValid = 1092) {
  auto pTable = std::make_unique<CAppMapping>(L"QVM_MAIN", PAGE);
  std::vector<BYTE> zeros(PAGE, 0);
  pTable->Put(0, zeros.data(), zeros.size());
  pTable->Put(0, wValid);
  pTable->Put(2, static_cast<WORD>(inUse.size()));
  pTable->Put(4, inUse.data(), inUse.size());
  return pTable;
}

// A block with every byte that is not a name set, so that each byte a publication copies shows.
TPrinterStatus Block(const std::string& strNarrowName, const std::string& strWideName) {
  TPrinterStatus status;
  memset(&status, 0x3C, sizeof(status));
  status.cbSize = PRINTER_STATUS_SIZE;
  memset(status.szPrinterName, 0, sizeof(status.szPrinterName));
  memcpy(status.szPrinterName, strNarrowName.data(), std::min(strNarrowName.size(), sizeof(status.szPrinterName)));
  wchar_t wszName[256] = {};
  for (size_t i = 0; i < strWideName.size() && i < 256; ++i) wszName[i] = static_cast<wchar_t>(strWideName[i]);
  memcpy(status.wszPrinterName, wszName, sizeof(wszName));
  return status;
}

// A slot as the application fills it: its size, its own word and the two printer names.
std::unique_ptr<CAppMapping> Slot(int nSlot, DWORD cbSize, const std::string& strNarrowName,
                                  const std::string& strWideName) {
  auto pSlot = std::make_unique<CAppMapping>(L"QVM_PrinterStatus" + std::to_wstring(nSlot), PAGE);
  TPrinterStatus names = Block(strNarrowName, strWideName);
  pSlot->Put(offsetof(TPrinterStatus, cbSize), cbSize);
  pSlot->Put(offsetof(TPrinterStatus, dwApplicationWord), APPLICATION_WORD);
  pSlot->Put(offsetof(TPrinterStatus, szPrinterName), names.szPrinterName, sizeof(names.szPrinterName));
  pSlot->Put(offsetof(TPrinterStatus, wszPrinterName), names.wszPrinterName, sizeof(names.wszPrinterName));
  return pSlot;
}

struct TSlotCase {
  DWORD cbSize;
  std::string strName;
  size_t cbWritten;
};

TEST(SharedMemory, PublishesIntoTheSlotByTheNameItsSizeSelectsAndWithinItsSize) {
  const TSlotCase cases[] = {
      {0, PRINTER, 124},     // 0 stands for version 3
      {88, PRINTER, 88},
      {292, PRINTER, 292},   // the largest size matched by the narrow name
      {838, PRINTER, 838},
      {5000, PRINTER, 838},  // never more than a whole block
      {292, std::string(32, 'N'), 292},   // names filling their fields, no terminator
      {838, std::string(256, 'W'), 838},
  };
  for (const TSlotCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cbSize " << c.cbSize << ", name length " << c.strName.size());
    bool bWide = c.cbSize > 292;
    auto pTable = MainTable({1, 1});
    // Slot 0 carries the name in the field its size selects, slot 1 only in the other field.
    auto pMatching = Slot(0, c.cbSize, bWide ? OTHER_PRINTER : c.strName, bWide ? c.strName : OTHER_PRINTER);
    auto pOther = Slot(1, c.cbSize, bWide ? c.strName : OTHER_PRINTER, bWide ? OTHER_PRINTER : c.strName);
    std::vector<BYTE> before = pMatching->Bytes();
    std::vector<BYTE> otherBefore = pOther->Bytes();
    TPrinterStatus status = Block(c.strName, c.strName);

    TSharedMemory memory;
    ASSERT_TRUE(memory.IsOpened());
    ASSERT_TRUE(memory.Publish(status));

    EXPECT_EQ(otherBefore, pOther->Bytes());
    std::vector<BYTE> expected = before;
    memcpy(expected.data() + 4, reinterpret_cast<const BYTE*>(&status) + 4, c.cbWritten - 4);
    // The size and the application's word stay as the application set them.
    memcpy(expected.data() + offsetof(TPrinterStatus, dwApplicationWord), &APPLICATION_WORD, 4);
    EXPECT_EQ(expected, pMatching->Bytes());
  }
}

TEST(SharedMemory, HigherNumberedOfTwoMatchingSlotsInUseWins) {
  auto pTable = MainTable({1, 0, 1, 0});  // slot 1 has no mapping; slot 3 is not in use
  auto pSlot0 = Slot(0, 838, PRINTER, PRINTER);
  auto pSlot2 = Slot(2, 838, PRINTER, PRINTER);
  auto pSlot3 = Slot(3, 838, PRINTER, PRINTER);
  std::vector<BYTE> slot0 = pSlot0->Bytes();
  std::vector<BYTE> slot3 = pSlot3->Bytes();
  TPrinterStatus status = Block(PRINTER, PRINTER);
  status.nStatusCode = 7;

  TSharedMemory memory;
  ASSERT_TRUE(memory.Publish(status));
  EXPECT_EQ(7, pSlot2->Get<LONG>(offsetof(TPrinterStatus, nStatusCode)));
  EXPECT_EQ(slot0, pSlot0->Bytes());
  EXPECT_EQ(slot3, pSlot3->Bytes());
}

TEST(SharedMemory, UsesOnlyAValidTableWhoseSlotsLieWithinIt) {
  struct TTableCase {
    WORD wValid;
    WORD wSlotCount;
    bool bUsable;
  } cases[] = {
      {1092, PAGE - 4, true},   // the in-use bytes end with the page
      {1092, PAGE - 3, false},  // the last one would lie past it
      {1093, 1, false},
      {0, 1, false},
  };
  for (const TTableCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "first word " << c.wValid << ", " << c.wSlotCount << " slots");
    std::vector<BYTE> inUse(std::min<size_t>(c.wSlotCount, PAGE - 4), 0);
    inUse[0] = 1;
    auto pTable = MainTable(inUse, c.wValid);
    pTable->Put(2, c.wSlotCount);
    auto pSlot = Slot(0, 838, PRINTER, PRINTER);
    std::vector<BYTE> before = pSlot->Bytes();

    TSharedMemory memory;
    EXPECT_EQ(c.bUsable, memory.IsOpened());
    EXPECT_EQ(c.bUsable, memory.Publish(Block(PRINTER, PRINTER)));
    EXPECT_EQ(c.bUsable, before != pSlot->Bytes());
  }
}

TEST(SharedMemory, FindsTheTableTheApplicationCreatesLater) {
  TSharedMemory memory;
  EXPECT_FALSE(memory.IsOpened());
  EXPECT_FALSE(memory.Reopen());
  EXPECT_FALSE(memory.Publish(Block(PRINTER, PRINTER)));

  auto pTable = MainTable({1});
  auto pSlot = Slot(0, 838, PRINTER, PRINTER);
  EXPECT_TRUE(memory.Publish(Block(PRINTER, PRINTER)));  // reopens the table itself
  EXPECT_TRUE(memory.IsOpened());
  EXPECT_TRUE(memory.Reopen());

  TSharedMemory stranger;
  EXPECT_FALSE(stranger.Publish(Block(OTHER_PRINTER, OTHER_PRINTER)));  // no slot of its own
}

TEST(SharedProgress, ReportsAndCancelsThroughTheMappingNamedAfterThePrinter) {
  CAppMapping progress(L"Global\\Progress[Label_Printer_1]", 8);
  progress.Put<DWORD>(4, 0);
  TSharedProgress shared(L"Label Printer 1");

  shared.SetPercentage(42);
  EXPECT_EQ(42u, progress.Get<DWORD>(0));
  EXPECT_FALSE(shared.IsCancelled());
  progress.Put<DWORD>(4, 1);
  EXPECT_TRUE(shared.IsCancelled());

  TSharedProgress missing(L"Other Printer");
  missing.SetPercentage(42);
  EXPECT_FALSE(missing.IsCancelled());
}

}  // namespace
