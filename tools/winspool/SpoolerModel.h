#pragma once
// The printers and jobs the stand-in winspool.drv answers from. The stand-in DLL holds the one
// model; programs and tests in the same process reach it through StandInSpoolerModel() and set up
// printers, queue jobs and read back what the monitor told the spooler.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct TModelJob {
  DWORD dwJobId = 0;
  std::wstring strDocument;
  DWORD dwStatus = 0;                       // JOB_STATUS_* bits
  std::vector<std::wstring> vecStatusTexts;  // every pStatus set through SetJobW, in order
  std::vector<DWORD> vecCommands;            // every JOB_CONTROL_* command, in order
  DWORD dwSize = 0;                          // the job's size in bytes (level 2), 0: not known
};

struct TModelPrinter {
  std::wstring strName;
  std::vector<BYTE> vecDevmode;  // the default DEVMODE, private part included
  std::wstring strDriverName = L"Stand-in Driver";
  std::wstring strManufacturer = L"Stand-in";
  std::wstring strDriverPath = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\standin.dll";
  std::vector<std::wstring> vecDependentFiles;
  std::map<DWORD, TModelJob> mapJobs;
  bool bOpenable = true;
  DWORD dwOpenDelayMs = 0;  // OpenPrinterW answers only this long after it was called (a busy spooler)
  // Runs within SetJobW for each JOB_CONTROL_* command of a job, after the command is recorded and
  // outside the model's lock: another spooler thread's work at that moment.
  std::function<void(DWORD dwJobId, DWORD dwCommand)> onJobCommand;
};

class CSpoolerModel {
public:
  CSpoolerModel() { InitializeSRWLock(&m_lock); }

  // Runs f with the printers, under the model's lock.
  template <class TFunction>
  auto With(TFunction f) {
    AcquireSRWLockExclusive(&m_lock);
    struct TRelease {
      SRWLOCK* p;
      ~TRelease() { ReleaseSRWLockExclusive(p); }
    } release{&m_lock};
    return f(m_mapPrinters);
  }

  void PutPrinter(const TModelPrinter& printer) {
    With([&](auto& printers) { printers[printer.strName] = printer; });
  }

  void AddJob(const std::wstring& strPrinter, const TModelJob& job) {
    With([&](auto& printers) { printers[strPrinter].mapJobs[job.dwJobId] = job; });
  }

  // A copy of the job as it is now; an empty job (id 0) when there is none.
  TModelJob GetJob(const std::wstring& strPrinter, DWORD dwJobId) {
    return With([&](auto& printers) {
      auto printer = printers.find(strPrinter);
      if (printer == printers.end()) return TModelJob{};
      auto job = printer->second.mapJobs.find(dwJobId);
      return job == printer->second.mapJobs.end() ? TModelJob{} : job->second;
    });
  }

  void Clear() {
    With([&](auto& printers) { printers.clear(); });
  }

private:
  SRWLOCK m_lock;
  std::map<std::wstring, TModelPrinter> m_mapPrinters;
};

// Exported by the stand-in winspool.drv.
using PFN_StandInSpoolerModel = CSpoolerModel*(WINAPI*)();
