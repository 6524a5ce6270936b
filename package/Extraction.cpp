/*
 * Runs one extraction. Start records the settings, makes sure the destination folder exists and
 * sets s_pCurrent to this instance, so the static page callback and per-file hook can reach it. It
 * then runs ExtractPackage, either directly or with the runtime's progress box shown.
 * ExtractPackage opens the program file at the archive offset, adds up the work and passes each
 * entry to ExtractEntry until one returns a nonzero code. ExtractEntry checks the name and the
 * target, then asks the per-file hook; WriteEntryFile writes the bytes and offers to retry.
 * AddWork moves the progress bar, and a cancel set from the page takes effect at the next entry.
 */
#include "Extraction.h"

#include "FileSystem.h"
#include "SevenZipArchive.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

namespace {

// Entry names of this length or more, counting the terminating zero, do not fit a Windows path.
constexpr size_t NAME_LENGTH_LIMIT = MAX_PATH;
// Buffers the runtime's evaluations are read into, in bytes.
constexpr DWORD PROGRESS_TEXT_BYTES = 1564;
constexpr DWORD QUESTION_BYTES = 1040;
constexpr DWORD FLAG_BYTES = 8;

}  // namespace

// Non-null only while Start runs, so callbacks arriving outside a run find no instance and do
// nothing.
CExtraction* CExtraction::s_pCurrent = nullptr;

// Maps the decoder's result codes to English texts, which the caller evaluates through the runtime
// before showing them; any code not listed gets the default text.
LPCWSTR ExtractionMessage(int nCode) {
  switch (nCode) {
    case SZ_ERROR_MEM: return L"Memory error while decompressing archive";
    case SZ_ERROR_CRC: return L"CRC error: corrupted archive";
    case SZ_ERROR_UNSUPPORTED: return L"Archive format not supported";
    case SZ_ERROR_INPUT_EOF: return L"Unexpected end of file";
    case SZ_ERROR_FAIL: return L"Error while unpacking archive";
    case SZ_ERROR_ARCHIVE: return L"Unexpected error in archive";
    case SZ_ERROR_NO_ARCHIVE: return L"Invalid or corrupted archive";
    default: return L"Unknown error";
  }
}
// The package's two codes travel in the same int as the decoder's, so they must equal its memory
// and fail codes to get matching messages.
static_assert(EXTRACTION_MEMORY_OR_CANCELLED == SZ_ERROR_MEM && EXTRACTION_UNPACKING_ERROR == SZ_ERROR_FAIL);

int CExtraction::Start(const std::wstring& strProgramPath, const std::wstring& strDestination,
                       uint64_t qwArchiveOffset, bool bSilent, ZKPAGECALLBACK pProgressCallback,
                       PER_FILE_HOOK pPerFileHook) {
  // Every field is reset so that an instance can be started again without carrying over a cancel,
  // window handles or a file count.
  m_bCancelled = false;
  m_hPage = m_hBar = m_hText = nullptr;
  m_strProgramPath = strProgramPath;
  m_strDestination = strDestination;
  m_qwArchiveOffset = qwArchiveOffset;
  m_bSilent = bSilent;
  m_pPerFileHook = pPerFileHook;
  m_nFileCount = 0;
  // Creation is not checked here; a folder that cannot be made surfaces later, when a file in it
  // cannot be created.
  if (!IsExistingFolder(strDestination.c_str())) CreateDirectoryPath(strDestination);

  s_pCurrent = this;
  int nCode = EXTRACTION_OK;
  if (bSilent) {
    nCode = ExtractPackage();
  } else {
    // The page's window handles reach this object only through ProgressCallback's shown event, so
    // m_hBar, m_hText and m_hPage may still be null while the first entries are extracted.
    m_context.runtime.ShowProgressBox(pProgressCallback);
    nCode = ExtractPackage();
    // The page learnt of in its callback's first event.
    if (m_hPage) PostMessageW(m_hPage, WM_ZK_CLOSE_PROGRESS, 0, 0);
  }
  // Cleared before returning, so late events from the page find no run.
  s_pCurrent = nullptr;
  return nCode;
}

int CExtraction::ExtractPackage() {
  CFileHandle file = OpenForReading(m_strProgramPath.c_str());
  CSevenZipArchive archive;
  int nCode = EXTRACTION_OK;
  // An unreadable program file, or an offset the file pointer cannot take, counts as an unpacking
  // error instead of a decoder code.
  if (!file.IsValid() || !SeekTo(file.Get(), m_qwArchiveOffset)) {
    nCode = EXTRACTION_UNPACKING_ERROR;
  } else if (!archive.AllocateInputBuffer()) {
    nCode = EXTRACTION_MEMORY_OR_CANCELLED;
  } else {
    nCode = archive.Open(file.Get());
  }
  if (nCode == EXTRACTION_OK) {
    // Each folder counts 1 unit and each file its size plus 1, so empty files still move the bar:
    // a folder plus a 10-byte file gives 1 + 11 = 12 units.
    m_qwTotalWork = 0;
    m_qwDoneWork = 0;
    for (UInt32 nEntry = 0; nEntry < archive.EntryCount(); ++nEntry) {
      m_qwTotalWork += archive.IsFolder(nEntry) ? 1 : archive.Size(nEntry) + 1;
    }
    // Stops at the first nonzero code, whether it comes from the decoder, a name check, the hook
    // or a write.
    for (UInt32 nEntry = 0; nEntry < archive.EntryCount() && nCode == EXTRACTION_OK; ++nEntry) {
      nCode = ExtractEntry(archive, nEntry);
    }
    archive.FreeOutputBuffer();
  }
  // After a cancel no error box appears, because the user asked for the stop.
  if (nCode != EXTRACTION_OK && !m_bCancelled) m_context.ShowTopMostError(m_context.runtime.EvalVar(ExtractionMessage(nCode)));
  return nCode;
}

int CExtraction::ExtractEntry(CSevenZipArchive& archive, uint32_t nEntry) {
  if (archive.NameLengthWithZero(nEntry) >= NAME_LENGTH_LIMIT) return EXTRACTION_UNPACKING_ERROR;
  std::wstring strName = archive.Name(nEntry);
  // A crafted name must not reach outside the destination, nor a target overrun the hook's buffer.
  if (!StaysInsideFolder(strName)) return EXTRACTION_UNPACKING_ERROR;
  // Joins the two parts with exactly one backslash: "C:\Out" and "C:\Out\" both give
  // "C:\Out\name". The >= test leaves room for the terminating zero in a TARGET_PATH_CHARS buffer.
  std::wstring strTarget = m_strDestination;
  if (strTarget.empty() || strTarget.back() != L'\\') strTarget += L'\\';
  strTarget += strName;
  if (strTarget.size() >= TARGET_PATH_CHARS) return EXTRACTION_UNPACKING_ERROR;
  // Checked once per entry, so a cancel from the page's message box takes effect only when the
  // next entry starts.
  if (m_bCancelled) return EXTRACTION_MEMORY_OR_CANCELLED;
  if (!m_bSilent) {
    m_context.runtime.SetVar(L"EXTNAME", strName);
    SetWindowTextW(m_hText, m_context.runtime.EvalVarBuf(L"%ZKEXTTEXT%", PROGRESS_TEXT_BYTES).c_str());
  }
  const BYTE* pData = nullptr;
  size_t cbData = 0;
  // Folder entries also pass through Extract; a decoder error ends the run and becomes the result.
  if (SRes result = archive.Extract(nEntry, pData, cbData); result != SZ_OK) return result;
  // Archive names may use "/", and this converts every separator to "\" before the target reaches
  // the hook and CreateFileW.
  std::replace(strTarget.begin(), strTarget.end(), L'/', L'\\');
  // Folder entries write nothing here; they only count their one unit of work.
  if (archive.IsFolder(nEntry)) {
    AddWork(1);
    return EXTRACTION_OK;
  }
  // The hook may rewrite the path in place, so it gets a zeroed, writable copy; the earlier size
  // check leaves at least one terminating zero.
  wchar_t szTarget[TARGET_PATH_CHARS] = {};
  std::copy(strTarget.begin(), strTarget.end(), szTarget);
  std::optional<FILETIME> modificationTime = archive.ModificationTime(nEntry);
  switch (m_pPerFileHook(szTarget, cbData, 0, modificationTime ? &*modificationTime : nullptr)) {
    case PER_FILE_SKIP:
      AddWork(uint64_t(cbData) + 1);
      return EXTRACTION_OK;
    // The hook's cancel sets the same flag as the page, so the caller sees IsCancelled and
    // ExtractPackage shows no error.
    case PER_FILE_CANCEL:
      m_bCancelled = true;
      return EXTRACTION_MEMORY_OR_CANCELLED;
    default:
      // Any answer other than skip or cancel writes the file.
      return WriteEntryFile(archive, nEntry, szTarget, pData, cbData);
  }
}

int CExtraction::WriteEntryFile(const CSevenZipArchive& archive, uint32_t nEntry, LPCWSTR pTarget,
                                const BYTE* pData, size_t cbData) {
  CFileHandle file;
  // Loops until the file opens or the user gives up. Try again loops, Continue skips the file but
  // counts its work, and Cancel or closing the box ends the run with an unpacking error.
  for (;;) {
    file = CFileHandle(CreateFileW(pTarget, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) break;
    std::wstring strText = m_context.runtime.EvalVar(L"#errorcreatefile") + pTarget;
    int nAnswer = MessageBoxW(nullptr, strText.c_str(), m_context.strTitle.c_str(),
                              MB_CANCELTRYCONTINUE | MB_ICONERROR | MB_DEFBUTTON2);
    if (nAnswer == IDTRYAGAIN) continue;
    if (nAnswer == IDCONTINUE) {
      AddWork(uint64_t(cbData) + 1);
      return EXTRACTION_OK;
    }
    return EXTRACTION_UNPACKING_ERROR;
  }
  // The work is counted and the file closed even after a failed write; a write error takes
  // precedence over a close error.
  int nCode = EXTRACTION_OK;
  if (!WriteAll(file.Get(), pData, cbData)) {
    m_context.ShowTopMostError(m_context.runtime.EvalVar(L"#errorwritefile") + pTarget);
    nCode = EXTRACTION_UNPACKING_ERROR;
  }
  AddWork(uint64_t(cbData) + 1);
  // The time is set through the still-open handle; attributes are set by path, and only after a
  // successful close.
  SetLastWriteTime(file.Get(), archive.ModificationTime(nEntry));
  bool bClosed = file.Close();
  if (nCode != EXTRACTION_OK) return nCode;
  // A failed close returns the thread's last error as the result code, or the unpacking error when
  // that is zero.
  if (!bClosed) return GetLastError() ? int(GetLastError()) : EXTRACTION_UNPACKING_ERROR;
  SetAttributes(pTarget, archive.Attributes(nEntry));
  return EXTRACTION_OK;
}

// Percentage of units done: 6 of 12 units sends position 50. The zero test avoids dividing by
// zero, and the bar is touched only once the page has reported it.
void CExtraction::AddWork(uint64_t qwWork) {
  m_qwDoneWork += qwWork;
  if (m_hBar && m_qwTotalWork) SendMessageW(m_hBar, PBM_SETPOS, WPARAM(m_qwDoneWork * 100 / m_qwTotalWork), 0);
}

// The runtime's CheckFileProp works on a bounded, re-terminated copy. Only on a redirect is the
// decided path copied back into pTarget, whose buffer the hook contract sizes at
// TARGET_PATH_CHARS.
int CExtraction::DecideOnFile(wchar_t* pTarget) {
  wchar_t szDecided[TARGET_PATH_CHARS];
  wcsncpy(szDecided, pTarget, TARGET_PATH_CHARS - 1);
  szDecided[TARGET_PATH_CHARS - 1] = L'\0';
  int nAnswer = m_context.runtime.CheckFileProp(szDecided, sizeof(szDecided));
  if (nAnswer == CHECK_FILE_SKIP) return PER_FILE_SKIP;
  szDecided[TARGET_PATH_CHARS - 1] = L'\0';
  if (nAnswer == CHECK_FILE_REDIRECTED) wcscpy(pTarget, szDecided);
  // An existing file's attributes are reset to normal so that CREATE_ALWAYS can overwrite it.
  if (GetFileAttributesW(pTarget) != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(pTarget, FILE_ATTRIBUTE_NORMAL);
  std::wstring strFolder = PathBeforeLastSeparator(pTarget);
  // Creates the file's parent folder, which also brings into being the folders that folder entries
  // skipped.
  if (!strFolder.empty() && !IsExistingFolder(strFolder.c_str())) CreateDirectoryPath(strFolder);
  // This count becomes TOTALEXTFILE after the run.
  ++m_nFileCount;
  return PER_FILE_WRITE;
}

int CExtraction::PerFileHook(wchar_t* pTarget, uint64_t /*qwSize*/, int /*nReserved*/,
                             const FILETIME* /*pModificationTime*/) {
  // Outside a run, every file is written under its own name.
  return s_pCurrent ? s_pCurrent->DecideOnFile(pTarget) : PER_FILE_WRITE;
}

void CExtraction::OnProgressPageShown(HWND hPage) {
  CRuntimeLibrary& runtime = m_context.runtime;
  m_hPage = hPage;
  m_hBar = runtime.DlgGetDlgItem(hPage, CONTROL_PROGRESS_BAR);
  m_hText = runtime.DlgGetDlgItem(hPage, CONTROL_PROGRESS_TEXT);
  // Back and Next stay disabled while files are being extracted.
  EnableWindow(runtime.DlgGetDlgItem(hPage, CONTROL_BACK), FALSE);
  EnableWindow(runtime.DlgGetDlgItem(hPage, CONTROL_NEXT), FALSE);
  // ZKEXTHC set to "1" hides the Cancel button.
  if (runtime.EvalVarBuf(L"%ZKEXTHC%", FLAG_BYTES) == L"1") ShowWindow(runtime.DlgGetDlgItem(hPage, CONTROL_CANCEL), SW_HIDE);
}

// Only sets the flag; the extraction loop notices it before the next entry.
void CExtraction::AskCancel(HWND hPage) {
  std::wstring strQuestion = m_context.runtime.EvalVarBuf(L"#askcancelext", QUESTION_BYTES);
  if (MessageBoxW(hPage, strQuestion.c_str(), m_context.strTitle.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
      IDYES) {
    m_bCancelled = true;
  }
}

// Both the Cancel button and closing the page ask the same question.
int CALLBACK CExtraction::ProgressCallback(int nEvent, HWND hPage, int nControlId) {
  if (!s_pCurrent) return PAGE_STAY;
  if (nEvent == PAGE_EVENT_SHOWN) {
    s_pCurrent->OnProgressPageShown(hPage);
  } else if ((nEvent == PAGE_EVENT_BUTTON && nControlId == CONTROL_CANCEL) || nEvent == PAGE_EVENT_CLOSE) {
    s_pCurrent->AskCancel(hPage);
  }
  // The page stays until the extraction closes it.
  return PAGE_STAY;
}
