/*
 * Decides when a REA JET read is complete. The expected state set by the stream states picks the
 * rule: 1 to 4 use the last-envelope rule, and 5 to 11 use the named-message rule. Each rule sets
 * m_nFrameStart and m_nFrameEnd when it reports completion. Named messages are found by splitting
 * the buffer into REA-PI messages, and each kind has its own wait, measured from m_nStartTick.
 */
#include "CReaJetPortReader.h"

#include "ReaPiFraming.h"
#include "System.h"

#include <string>

namespace {

// The message name awaited for each job expected state; any other state gets nullptr, so only an
// expired wait could complete it.
const char* AwaitedName(int nExpectedState) {
  switch (nExpectedState) {
    case REAJET_EXPECT_STOPJOB: return "STOPJOB";
    case REAJET_EXPECT_STARTJOB: return "STARTJOB";
    case REAJET_EXPECT_CLEARJOB: return "CLEARJOB";
    case REAJET_EXPECT_SETJOB: return "SETJOB";
    case REAJET_EXPECT_JOBSET: return "JOBSET";
    case REAJET_EXPECT_JOBSTARTED: return "JOBSTARTED";
    case REAJET_EXPECT_JOBSTOPPED: return "JOBSTOPPED";
    default: return nullptr;
  }
}

}  // namespace

CReaJetPortReader::CReaJetPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, 1024) {}

bool CReaJetPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  // The whole buffer is checked again on each call; a negative count is read as an empty buffer.
  const std::string strData(reinterpret_cast<const char*>(pBuffer), nReceived > 0 ? nReceived : 0);
  if (nExpectedState >= REAJET_EXPECT_ENVELOPE_FIRST && nExpectedState <= REAJET_EXPECT_ENVELOPE_LAST) {
    const size_t nStart = strData.rfind("<REA-JET>");
    const size_t nEnd = strData.rfind("</REA-JET>");
    // Both tags are searched from the end, so in "a</REA-JET><REA-JET>b" the last close comes
    // before the last open: the newest envelope is still arriving and the read goes on.
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart) return false;
    m_nFrameStart = static_cast<int>(nStart);
    // The end is moved past the 10 characters of the close tag: "x<REA-JET>a</REA-JET>" gives
    // start 1 and end 21, the whole text after the x.
    m_nFrameEnd = static_cast<int>(nEnd + 10);
    return true;
  }
  switch (nExpectedState) {
    case REAJET_EXPECT_STOPJOB: case REAJET_EXPECT_STARTJOB: case REAJET_EXPECT_CLEARJOB: case REAJET_EXPECT_SETJOB:
      return IsNamedMessageReceived(pBuffer, nReceived, nExpectedState, m_dwCommandWait);
    case REAJET_EXPECT_JOBSET:
      return IsNamedMessageReceived(pBuffer, nReceived, nExpectedState, m_dwJobSetWait);
    case REAJET_EXPECT_JOBSTARTED:
      return IsNamedMessageReceived(pBuffer, nReceived, nExpectedState, m_dwJobStartedWait);
    case REAJET_EXPECT_JOBSTOPPED:
      return IsNamedMessageReceived(pBuffer, nReceived, nExpectedState, m_dwJobStoppedWait);
    default:
      return false;
  }
}

bool CReaJetPortReader::IsNamedMessageReceived(const BYTE* pBuffer, int nReceived, int nExpectedState, DWORD dwWait) {
  const TReaPiMessageList list =
      SplitReaPiMessages(std::string(reinterpret_cast<const char*>(pBuffer), nReceived > 0 ? nReceived : 0));
  // An empty buffer or a partial message never completes here, even after the wait is over.
  if (list.vecMessages.empty() || list.HasIncomplete()) return false;
  const char* pszName = AwaitedName(nExpectedState);
  bool bComplete = pszName && FindCommandMessage(list, pszName) >= 0;
  // The elapsed time is taken in DWORD arithmetic, so a wrapped tick count still gives the right
  // difference; the wait only counts once m_nStartTick is set.
  if (!bComplete && m_nStartTick != NOT_STARTED)
    bComplete = static_cast<DWORD>(m_pSystem->GetTickCount() - static_cast<DWORD>(m_nStartTick)) > dwWait;
  if (bComplete) {
    // The frame is the whole buffer, so the parser sees every message received, including those
    // before the awaited one.
    m_nFrameStart = 0;
    m_nFrameEnd = nReceived;
  }
  return bComplete;
}
