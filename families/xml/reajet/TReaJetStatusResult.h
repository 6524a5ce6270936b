#pragma once
// What the REA JET machine keeps between its steps and hands to every state: the REA-PI version
// agreed with the printer and the job command being carried out. Polls collect their findings in
// the query's TStatusResult.

#include <windows.h>

#include <string>

struct TReaJetStatusResult {
  std::string m_strApiVersion;       // the version attribute of every request
  std::wstring m_strWelcomeVersion;  // the version the printer's welcome offered last
  DWORD m_dwJobId = 0;               // of the printer's JOBSET event
  std::wstring m_strJobFileName;     // of the printer's JOBSET event
  BYTE m_bApiStart = 1;   // the next job chain begins with the REA-PI handshake
  BYTE m_bRebuild = 1;    // the job chain is built anew at the next step
  DWORD m_dwJobCommand = 0;  // EReaJetJobCommand being carried out; 0: none

  // The job fields back to "no job command"; bApiStart says whether the next one shakes hands.
  void ClearJob(BYTE bApiStart) {
    m_strWelcomeVersion.clear();
    m_dwJobId = 0;
    m_strJobFileName.clear();
    m_bApiStart = bApiStart;
    m_bRebuild = 1;
    m_dwJobCommand = 0;
  }
};

// The socket commands of the job stream, as job commands of the machine.
enum EReaJetJobCommand : DWORD {
  REAJET_JOB_NONE = 0,
  REAJET_JOB_GETDEVICEINFO = 1,
  REAJET_JOB_SELECTJOB = 2,
  REAJET_JOB_SELECTLABELOBJECT = 3,
  REAJET_JOB_ADDLABELCONTENT = 4,
  REAJET_JOB_GETSTATUS = 5,
  REAJET_JOB_SETLABELCONTENT = 6,
  REAJET_JOB_SETLABELOBJECT = 7,
};
