#include "SharedMemory.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

namespace {

constexpr LPCWSTR MAIN_TABLE_NAME = L"QVM_MAIN";
constexpr LPCWSTR SLOT_NAME_PREFIX = L"QVM_PrinterStatus";
// The table is valid only with this first word.
constexpr WORD MAIN_TABLE_VALID = 1092;
// Slots up to this size are of the older versions, which the application knows by the narrow
// printer name; larger slots by the wide name.
constexpr DWORD NARROW_NAME_SLOT_SIZE = 292;
// A slot size of 0 stands for version 3 of the block.
constexpr DWORD DEFAULT_SLOT_SIZE = 124;

#pragma pack(push, 1)
struct TMainTableHeader {
  WORD wValid;      // MAIN_TABLE_VALID
  WORD wSlotCount;  // followed by one byte per slot, non-zero while the slot is in use
};

struct TProgressBlock {
  DWORD dwPercentage;  // written by the monitor
  DWORD dwCancel;      // non-zero when the application asks to cancel
};
#pragma pack(pop)

static_assert(sizeof(TMainTableHeader) == 4);
static_assert(offsetof(TMainTableHeader, wSlotCount) == 2);
static_assert(sizeof(TProgressBlock) == 8);
static_assert(offsetof(TProgressBlock, dwCancel) == 4);

// Compares one printer-name field of the slot with the same field of the block, stopping at the
// terminator or at the end of the field: the application may fill a field to its end.
template <typename TField>
bool NameFieldMatches(const CMappedView& slot, const TPrinterStatus& status, size_t offset) {
  TField slotName;
  TField ownName;
  if (!slot.Read(offset, slotName)) return false;
  CopyMemory(&ownName, reinterpret_cast<const BYTE*>(&status) + offset, sizeof(TField));
  for (size_t i = 0; i < std::extent_v<TField>; ++i) {
    if (slotName[i] != ownName[i]) return false;
    if (ownName[i] == 0) break;
  }
  return true;
}

bool SlotCarriesPrinter(const CMappedView& slot, const TPrinterStatus& status) {
  DWORD cbSlot = 0;
  if (!slot.Read(offsetof(TPrinterStatus, cbSize), cbSlot)) return false;
  if (cbSlot > NARROW_NAME_SLOT_SIZE) {
    return NameFieldMatches<decltype(TPrinterStatus::wszPrinterName)>(slot, status,
                                                                      offsetof(TPrinterStatus, wszPrinterName));
  }
  return NameFieldMatches<decltype(TPrinterStatus::szPrinterName)>(slot, status,
                                                                   offsetof(TPrinterStatus, szPrinterName));
}

// The bytes a publication writes: the block version the slot asks for, and never more than its
// view holds.
SIZE_T PublicationSize(DWORD cbSlot, SIZE_T cbView) {
  SIZE_T cbVersion = cbSlot == 0 ? DEFAULT_SLOT_SIZE : std::min(cbSlot, PRINTER_STATUS_SIZE);
  return std::min(cbVersion, cbView);
}

}  // namespace

bool CMappedView::Open(LPCWSTR pName, DWORD dwAccess) {
  Close();
  m_hMapping.reset(OpenFileMappingW(dwAccess, FALSE, pName));
  if (!m_hMapping) return false;
  m_pView.reset(static_cast<BYTE*>(MapViewOfFile(m_hMapping.get(), dwAccess, 0, 0, 0)));
  // The view is the mapping rounded up to whole pages; its region is the most we can know of it.
  MEMORY_BASIC_INFORMATION info{};
  if (!m_pView || VirtualQuery(m_pView.get(), &info, sizeof(info)) != sizeof(info)) {
    Close();
    return false;
  }
  m_cbView = info.RegionSize;
  return true;
}

void CMappedView::Close() {
  m_pView.reset();
  m_hMapping.reset();
  m_cbView = 0;
}

bool CMappedView::Read(SIZE_T offset, void* pData, SIZE_T cb) const {
  if (!Holds(offset, cb)) return false;
  CopyMemory(pData, m_pView.get() + offset, cb);
  return true;
}

bool CMappedView::Write(SIZE_T offset, const void* pData, SIZE_T cb) {
  if (!Holds(offset, cb)) return false;
  CopyMemory(m_pView.get() + offset, pData, cb);
  return true;
}

bool TSharedMemory::Reopen() {
  WORD nSlots = 0;
  if (m_mainTable.Open(MAIN_TABLE_NAME, FILE_MAP_READ) && !ReadSlotCount(nSlots)) m_mainTable.Close();
  return IsOpened();
}

bool TSharedMemory::ReadSlotCount(WORD& nSlots) const {
  TMainTableHeader header{};
  if (!m_mainTable.Read(0, header) || header.wValid != MAIN_TABLE_VALID) return false;
  if (!m_mainTable.Holds(sizeof(header), header.wSlotCount)) return false;
  nSlots = header.wSlotCount;
  return true;
}

bool TSharedMemory::FindSlot(const TPrinterStatus& status, CMappedView& slot) const {
  WORD nSlots = 0;
  if (!ReadSlotCount(nSlots)) return false;
  // When two slots carry the printer's name, the higher-numbered one receives the block.
  for (int i = nSlots - 1; i >= 0; --i) {
    BYTE bInUse = 0;
    if (!m_mainTable.Read(sizeof(TMainTableHeader) + i, bInUse) || !bInUse) continue;
    if (!slot.Open((SLOT_NAME_PREFIX + std::to_wstring(i)).c_str(), FILE_MAP_WRITE)) return false;
    if (SlotCarriesPrinter(slot, status)) return true;
    slot.Close();
  }
  return false;
}

bool TSharedMemory::Publish(const TPrinterStatus& status) {
  CMappedView slot;
  if (!FindSlot(status, slot) && !(Reopen() && FindSlot(status, slot))) return false;

  // The slot keeps the size the application gave it: the application and the name match rely on
  // it, and a page-rounded view cannot tell whether a larger block would fit the mapping.
  DWORD cbSlot = 0;
  slot.Read(offsetof(TPrinterStatus, cbSize), cbSlot);  // a found slot holds it
  TPrinterStatus published = status;
  published.cbSize = cbSlot;
  // The word at offset 124 is the application's own.
  DWORD dwApplicationWord = 0;
  if (slot.Read(offsetof(TPrinterStatus, dwApplicationWord), dwApplicationWord)) {
    published.dwApplicationWord = dwApplicationWord;
  }
  return slot.Write(0, &published, PublicationSize(cbSlot, slot.GetSize()));
}

TSharedProgress::TSharedProgress(LPCWSTR pPrinterName) {
  // The application names the mapping after the printer, with underscores for its blanks.
  std::wstring strName = std::wstring(L"Global\\Progress[") + (pPrinterName ? pPrinterName : L"") + L"]";
  std::replace(strName.begin(), strName.end(), L' ', L'_');
  m_progress.Open(strName.c_str(), FILE_MAP_ALL_ACCESS);
}

void TSharedProgress::SetPercentage(DWORD dwPercentage) {
  m_progress.Write(offsetof(TProgressBlock, dwPercentage), dwPercentage);
}

bool TSharedProgress::IsCancelled() const {
  DWORD dwCancel = 0;
  return m_progress.Read(offsetof(TProgressBlock, dwCancel), dwCancel) && dwCancel != 0;
}
