#pragma once
// The REA JET reader (framing mode 16): a reply is complete when the last REA-PI envelope has
// arrived, or, for job commands and events, when the awaited message is there or its wait is over.

#include "PortCommunicator.h"

// The reader's expected states.
enum EReaJetExpected : int {
  REAJET_EXPECT_ENVELOPE_FIRST = 1,  // 1 to 4: the last complete <REA-JET> ... </REA-JET>
  REAJET_EXPECT_ENVELOPE_LAST = 4,
  REAJET_EXPECT_STOPJOB = 5,
  REAJET_EXPECT_STARTJOB = 6,
  REAJET_EXPECT_CLEARJOB = 7,
  REAJET_EXPECT_SETJOB = 8,
  REAJET_EXPECT_JOBSET = 9,
  REAJET_EXPECT_JOBSTARTED = 10,
  REAJET_EXPECT_JOBSTOPPED = 11,
};

class CReaJetPortReader : public CPortReader {
public:
  CReaJetPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
  DWORD GetReadTime() override { return m_dwCommandWait; }
  DWORD GetReadDelay() override { return 1; }
  bool IgnoreReadFault() override { return true; }
  bool IgnoreNotReady() override { return false; }

  // Complete when the message awaited in this state has arrived, or when the wait is over (then
  // the parser tells that it did not come). Never while a message is incomplete.
  bool IsNamedMessageReceived(const BYTE* pBuffer, int nReceived, int nExpectedState, DWORD dwWait);

  DWORD m_dwJobSetWait = 100;       // ms
  DWORD m_dwJobStoppedWait = 750;
  DWORD m_dwJobStartedWait = 1500;
  DWORD m_dwCommandWait = 300000;   // also the longest read pass
};
