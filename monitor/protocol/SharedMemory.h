#pragma once
// Status publication into the shared memory of the status application. The application creates a
// main table "QVM_MAIN" that lists its printer slots and one mapping "QVM_PrinterStatus<i>" per
// slot holding a status block with the printer's name; the monitor copies its block into the slot
// that carries its own name. A file pass-through reports its progress through a small mapping of
// its own, through which the application may also cancel it. The monitor never creates any of
// these mappings: whatever is missing simply means there is nobody to tell.

#include "PrinterStatus.h"

#include <windows.h>

#include <memory>

// A named file mapping that another process created, opened and mapped whole. Every access is
// checked against the size of the view, which is all the monitor can learn of the mapping's size
// (the page-rounded region that VirtualQuery reports): the application's data is never trusted to
// stay within it.
class CMappedView {
public:
  CMappedView() = default;
  CMappedView(const CMappedView&) = delete;
  CMappedView& operator=(const CMappedView&) = delete;

  // dwAccess: FILE_MAP_READ, FILE_MAP_WRITE or FILE_MAP_ALL_ACCESS, for the mapping and its view.
  // Closes what was open before; false (and nothing open) when the mapping or its view is missing.
  bool Open(LPCWSTR pName, DWORD dwAccess);
  void Close();
  bool IsOpened() const { return m_pView != nullptr; }
  SIZE_T GetSize() const { return m_cbView; }

  bool Holds(SIZE_T offset, SIZE_T cb) const { return m_pView && offset <= m_cbView && cb <= m_cbView - offset; }
  bool Read(SIZE_T offset, void* pData, SIZE_T cb) const;
  bool Write(SIZE_T offset, const void* pData, SIZE_T cb);
  template <typename T>
  bool Read(SIZE_T offset, T& value) const {
    return Read(offset, &value, sizeof(T));
  }
  template <typename T>
  bool Write(SIZE_T offset, const T& value) {
    return Write(offset, &value, sizeof(T));
  }

private:
  struct THandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
  };
  struct TViewUnmapper {
    void operator()(BYTE* p) const { UnmapViewOfFile(p); }
  };

  // Declared in this order so that the view is unmapped before its mapping is closed.
  std::unique_ptr<void, THandleCloser> m_hMapping;
  std::unique_ptr<BYTE, TViewUnmapper> m_pView;
  SIZE_T m_cbView = 0;
};

// The status application's main table, and publication into its slots.
class TSharedMemory {
public:
  // Opens the main table when the application has created it.
  TSharedMemory() { Reopen(); }
  TSharedMemory(const TSharedMemory&) = delete;
  TSharedMemory& operator=(const TSharedMemory&) = delete;

  // The main table is mapped and carries the valid-table word.
  bool IsOpened() const { return m_mainTable.IsOpened(); }
  // Lets go of the main table and opens it again (the application may have started or restarted).
  bool Reopen();
  // Opens, from the highest slot number down, the slots in use until one carries the block's
  // printer name; false when none does or a slot in use cannot be opened.
  bool FindSlot(const TPrinterStatus& status, CMappedView& slot) const;
  // Copies the block into its printer's slot, trying a reopened main table when no slot is found.
  bool Publish(const TPrinterStatus& status);

private:
  // The number of slots when the main table is valid and its in-use bytes lie within the view.
  bool ReadSlotCount(WORD& nSlots) const;

  CMappedView m_mainTable;
};

// The progress mapping of one file pass-through.
class TSharedProgress {
public:
  explicit TSharedProgress(LPCWSTR pPrinterName);
  TSharedProgress(const TSharedProgress&) = delete;
  TSharedProgress& operator=(const TSharedProgress&) = delete;

  void SetPercentage(DWORD dwPercentage);
  // The application asked to cancel the pass-through.
  bool IsCancelled() const;

private:
  CMappedView m_progress;
};
