// A stand-in for winspool.drv: Wine's spooler knows nothing of language monitors, so the monitor's
// printer and job calls are answered from the model of SpoolerModel.h. Wine loads this DLL in place
// of its own with WINEDLLOVERRIDES="winspool.drv=n" when it lies beside the program.

#include "SpoolerModel.h"

#include <winspool.h>

#include <cstddef>
#include <cstring>

namespace {

// This is the one model behind every exported function; StandInSpoolerModel hands out its address.
CSpoolerModel g_Model;

constexpr DWORD PRINTER_HANDLE_TAG = 0x50525448;  // 'PRTH'

struct TPrinterHandle {
  DWORD dwTag = PRINTER_HANDLE_TAG;
  std::wstring strPrinter;
};

// A handle counts as valid only if it is non-null and carries the tag. Anything else is treated as
// unknown, and callers fail it with ERROR_INVALID_HANDLE.
TPrinterHandle* GetHandle(HANDLE hPrinter) {
  auto* pHandle = static_cast<TPrinterHandle*>(hPrinter);
  return pHandle && pHandle->dwTag == PRINTER_HANDLE_TAG ? pHandle : nullptr;
}

// Builds a spooler answer the way winspool lays it out: fixed records first, then the texts and
// data they point to, all in the caller's one buffer.
class CPackedAnswer {
public:
  // Returns the record's offset within the answer. Pointer fields are addressed as that offset
  // plus offsetof of the field.
  template <class T>
  size_t AddRecord(const T& record) {
    return Append(&record, sizeof(T), alignof(T));
  }
  // Appends a text and makes the pointer field at nField point to it; a null text stays null.
  void SetText(size_t nField, const wchar_t* pText) {
    if (pText) PointTo(nField, Append(pText, (wcslen(pText) + 1) * sizeof(wchar_t), sizeof(wchar_t)));
  }
  // The whole text with a zero behind it, zeros inside included (a list of texts stays whole).
  void SetText(size_t nField, const std::wstring& strText) {
    PointTo(nField, Append(strText.c_str(), (strText.size() + 1) * sizeof(wchar_t), sizeof(wchar_t)));
  }
  void SetBytes(size_t nField, const std::vector<BYTE>& vecBytes) {
    if (!vecBytes.empty()) PointTo(nField, Append(vecBytes.data(), vecBytes.size(), 8));
  }
  // pcbNeeded is set even when the call fails. A caller can therefore pass a null or short buffer
  // first and retry with the reported size.
  BOOL CopyTo(LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbNeeded) const {
    if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(m_vecData.size());
    if (!pBuffer || cbBuffer < m_vecData.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    memcpy(pBuffer, m_vecData.data(), m_vecData.size());
    // Pointers are written only now, because they depend on where the caller's buffer lies. Each
    // field gets the buffer address plus its target's offset.
    for (auto [nField, nTarget] : m_vecFixups) {
      BYTE* pTarget = pBuffer + nTarget;
      memcpy(pBuffer + nField, &pTarget, sizeof(pTarget));
    }
    return TRUE;
  }

private:
  // The offset is rounded up to nAlign. Data of 13 bytes followed by an 8-aligned block puts that
  // block at (13 + 7) / 8 * 8 = 16, with the gap left as zeros.
  size_t Append(const void* pData, size_t cbData, size_t nAlign) {
    size_t nOffset = (m_vecData.size() + nAlign - 1) / nAlign * nAlign;
    m_vecData.resize(nOffset + cbData);
    memcpy(m_vecData.data() + nOffset, pData, cbData);
    return nOffset;
  }
  void PointTo(size_t nField, size_t nTarget) { m_vecFixups.emplace_back(nField, nTarget); }

  std::vector<BYTE> m_vecData;
  std::vector<std::pair<size_t, size_t>> m_vecFixups;
};

// The texts of a JOB_INFO_1W record placed at nRecord.
void AddJobTexts(CPackedAnswer& answer, size_t nRecord, const std::wstring& strPrinter, const TModelJob& job) {
  answer.SetText(nRecord + offsetof(JOB_INFO_1W, pPrinterName), strPrinter);
  answer.SetText(nRecord + offsetof(JOB_INFO_1W, pDocument), job.strDocument);
  answer.SetText(nRecord + offsetof(JOB_INFO_1W, pDatatype), L"RAW");
  if (!job.vecStatusTexts.empty())
    answer.SetText(nRecord + offsetof(JOB_INFO_1W, pStatus), job.vecStatusTexts.back());
}

JOB_INFO_1W JobRecord(const TModelJob& job, DWORD dwPosition) {
  JOB_INFO_1W info{};
  info.JobId = job.dwJobId;
  info.Status = job.dwStatus;
  info.Position = dwPosition;
  info.TotalPages = 1;
  return info;
}

// Runs f with the printer a handle names; an unknown handle fails with ERROR_INVALID_HANDLE.
template <class TFunction>
BOOL WithPrinter(HANDLE hPrinter, TFunction f) {
  TPrinterHandle* pHandle = GetHandle(hPrinter);
  if (!pHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // f runs while the model's lock is held. A handle whose printer has since been removed, for
  // instance by Clear, fails with ERROR_INVALID_PRINTER_NAME.
  return g_Model.With([&](auto& printers) -> BOOL {
    auto printer = printers.find(pHandle->strPrinter);
    if (printer == printers.end()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    return f(printer->second);
  });
}

}  // namespace

extern "C" {

CSpoolerModel* WINAPI StandInSpoolerModel() { return &g_Model; }

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) {
  if (!pPrinterName || !phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An unknown name keeps the delay at 0 and returns false. The sleep happens after the lock is
  // released, so other threads can still reach the model during the delay.
  DWORD dwDelayMs = 0;
  bool bOpenable = g_Model.With([&](auto& printers) {
    auto printer = printers.find(pPrinterName);
    if (printer == printers.end()) return false;
    dwDelayMs = printer->second.dwOpenDelayMs;
    return printer->second.bOpenable;
  });
  Sleep(dwDelayMs);
  if (!bOpenable) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  *phPrinter = new TPrinterHandle{PRINTER_HANDLE_TAG, pPrinterName};
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  TPrinterHandle* pHandle = GetHandle(hPrinter);
  if (!pHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  pHandle->dwTag = 0;
  delete pHandle;
  return TRUE;
}

LONG WINAPI DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR, PDEVMODEW pOutput, PDEVMODEW, DWORD dwMode) {
  LONG nResult = -1;
  WithPrinter(hPrinter, [&](TModelPrinter& printer) {
    // Mode 0 asks for the size of the DEVMODE. DM_OUT_BUFFER copies the stored bytes, and any
    // other mode returns -1.
    if (dwMode == 0) {
      nResult = static_cast<LONG>(printer.vecDevmode.size());
    } else if ((dwMode & DM_OUT_BUFFER) && pOutput) {
      memcpy(pOutput, printer.vecDevmode.data(), printer.vecDevmode.size());
      nResult = IDOK;
    }
    return TRUE;
  });
  return nResult;
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR, DWORD dwLevel, LPBYTE pInfo, DWORD cbBuffer,
                              LPDWORD pcbNeeded) {
  if (dwLevel != 3 && dwLevel != 6) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return WithPrinter(hPrinter, [&](TModelPrinter& printer) {
    CPackedAnswer answer;
    std::wstring strDependent;  // a list of texts, each with its zero, ending with an empty one
    for (const std::wstring& strFile : printer.vecDependentFiles) strDependent += strFile + L'\0';
    // DRIVER_INFO_6W begins with the same fields as DRIVER_INFO_3W, so the level-3 offsets below
    // fit both levels.
    if (dwLevel == 3) {
      DRIVER_INFO_3W info{};
      info.cVersion = 3;
      answer.AddRecord(info);
    } else {
      DRIVER_INFO_6W info{};
      info.cVersion = 3;
      answer.AddRecord(info);
      answer.SetText(offsetof(DRIVER_INFO_6W, pszMfgName), printer.strManufacturer);
    }
    answer.SetText(offsetof(DRIVER_INFO_3W, pName), printer.strDriverName);
    answer.SetText(offsetof(DRIVER_INFO_3W, pEnvironment), L"Windows x64");
    answer.SetText(offsetof(DRIVER_INFO_3W, pDriverPath), printer.strDriverPath);
    // Each file already ends in a zero, and SetText appends one more, so the list ends with an
    // empty text. With no files, the list is a single zero.
    answer.SetText(offsetof(DRIVER_INFO_3W, pDependentFiles), strDependent);
    return answer.CopyTo(pInfo, cbBuffer, pcbNeeded);
  });
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuffer, LPDWORD pcbNeeded) {
  if (dwLevel != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return WithPrinter(hPrinter, [&](TModelPrinter& printer) {
    CPackedAnswer answer;
    PRINTER_INFO_2W info{};
    // Only the job count, name, driver name and DEVMODE are filled in; every other field stays
    // zero or null.
    info.cJobs = static_cast<DWORD>(printer.mapJobs.size());
    answer.AddRecord(info);
    answer.SetText(offsetof(PRINTER_INFO_2W, pPrinterName), printer.strName);
    answer.SetText(offsetof(PRINTER_INFO_2W, pDriverName), printer.strDriverName);
    answer.SetBytes(offsetof(PRINTER_INFO_2W, pDevMode), printer.vecDevmode);
    return answer.CopyTo(pPrinter, cbBuffer, pcbNeeded);
  });
}

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
                    LPDWORD pcbNeeded) {
  if (dwLevel != 1 && dwLevel != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return WithPrinter(hPrinter, [&](TModelPrinter& printer) -> BOOL {
    auto job = printer.mapJobs.find(dwJobId);
    if (job == printer.mapJobs.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    CPackedAnswer answer;
    if (dwLevel == 1) {
      AddJobTexts(answer, answer.AddRecord(JobRecord(job->second, 1)), printer.strName, job->second);
    } else {
      // Level 2 adds the job's size; its texts are those of level 1.
      const JOB_INFO_1W level1 = JobRecord(job->second, 1);
      JOB_INFO_2W info{};
      info.JobId = level1.JobId;
      info.Status = level1.Status;
      info.Position = level1.Position;
      info.TotalPages = level1.TotalPages;
      info.Size = job->second.dwSize;
      const size_t nRecord = answer.AddRecord(info);
      answer.SetText(nRecord + offsetof(JOB_INFO_2W, pPrinterName), printer.strName);
      answer.SetText(nRecord + offsetof(JOB_INFO_2W, pDocument), job->second.strDocument);
      answer.SetText(nRecord + offsetof(JOB_INFO_2W, pDatatype), L"RAW");
    }
    return answer.CopyTo(pJob, cbBuffer, pcbNeeded);
  });
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD dwFirstJob, DWORD dwNoJobs, DWORD dwLevel, LPBYTE pJob,
                      DWORD cbBuffer, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (dwLevel != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  return WithPrinter(hPrinter, [&](TModelPrinter& printer) {
    std::vector<const TModelJob*> vecJobs;
    DWORD dwIndex = 0;
    // Jobs come in ascending id order because they sit in a map. With ids 5, 7 and 9, dwFirstJob 1
    // and dwNoJobs 5, the answer holds jobs 7 and 9 at positions 2 and 3.
    for (const auto& [dwId, job] : printer.mapJobs) {
      if (dwIndex >= dwFirstJob && vecJobs.size() < dwNoJobs) vecJobs.push_back(&job);
      ++dwIndex;
    }
    CPackedAnswer answer;
    std::vector<size_t> vecRecords;
    // All records are added before any text, so they form one contiguous array at the start of the
    // buffer, as callers index them.
    for (size_t i = 0; i < vecJobs.size(); ++i)
      vecRecords.push_back(answer.AddRecord(JobRecord(*vecJobs[i], dwFirstJob + DWORD(i) + 1)));
    for (size_t i = 0; i < vecJobs.size(); ++i) AddJobTexts(answer, vecRecords[i], printer.strName, *vecJobs[i]);
    // The count stays 0 when the buffer is too small; it is set to the real number only after the
    // copy succeeds.
    if (pcReturned) *pcReturned = 0;
    if (!answer.CopyTo(pJob, cbBuffer, pcbNeeded)) return FALSE;
    if (pcReturned) *pcReturned = static_cast<DWORD>(vecJobs.size());
    return TRUE;
  });
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD dwCommand) {
  std::function<void(DWORD, DWORD)> onJobCommand;
  const BOOL bResult = WithPrinter(hPrinter, [&](TModelPrinter& printer) -> BOOL {
    auto job = printer.mapJobs.find(dwJobId);
    if (job == printer.mapJobs.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // A command is recorded and answered with TRUE; any level and pJob passed along with it are
    // ignored. Only JOB_CONTROL_DELETE changes the status, by setting JOB_STATUS_DELETING.
    if (dwCommand != 0) {
      job->second.vecCommands.push_back(dwCommand);
      if (dwCommand == JOB_CONTROL_DELETE) job->second.dwStatus |= JOB_STATUS_DELETING;
      // The hook is copied so that it can run after With has released the lock. SRW locks are not
      // recursive, so a hook that calls back into the model while the lock is held would block.
      onJobCommand = printer.onJobCommand;
      return TRUE;
    }
    if (dwLevel == 1 && pJob) {
      auto* pInfo = reinterpret_cast<const JOB_INFO_1W*>(pJob);
      // A null pStatus is stored as an empty text, so each level-1 call adds exactly one entry.
      job->second.vecStatusTexts.push_back(pInfo->pStatus ? pInfo->pStatus : L"");
      return TRUE;
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  });
  if (onJobCommand) {
    // The last error is saved and restored around the hook, so the caller sees the error as
    // SetJobW left it, not whatever the hook's own calls set.
    const DWORD dwError = GetLastError();
    onJobCommand(dwJobId, dwCommand);
    SetLastError(dwError);
  }
  return bResult;
}

}  // extern "C"
