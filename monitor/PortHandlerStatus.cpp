// The handler's status operations: when a status check is allowed and due, and the job's status
// text in the spooler.

#include "TPortHandlerClass.h"

#include "SharedMemory.h"
#include "System.h"

#include <vector>

// Any nonzero request mode allows every mode except mode 4 with type 0. Otherwise the type picks
// the modes: type 0 allows none, type 2 allows 1 to 3, and types above 6 allow every mode but 4.
DWORD TPortHandlerClassCommon::IsStatusCheckAllowed(BYTE nMode) {
  const DWORD t = m_dwStatusCheckType;
  if (m_dwStatusRequestMode != 0) return t != 0 || nMode != 4;
  switch (t) {
    case 0: return 0;
    case 1: return nMode == 0;
    case 2: return nMode != 0 && nMode != 4;
    case 3:
    case 6: return nMode != 3 && nMode != 4;
    case 4: return nMode == 1;
    case 5: return nMode == 0 || nMode == 4;
    default: return nMode != 4;
  }
}

DWORD TPortHandlerClassCommon::IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) {
  if (!IsStatusCheckAllowed(nMode)) return 0;
  DWORD dwNeeded = 0;
  const LONG nCode = m_PrinterStatus.nStatusCode;
  // In print mode 2 a known status serves until a query is forced.
  if (dwForce || m_dwPrintMode != 2 || nCode == STATUS_CODE_NONE_YET || nCode == STATUS_CODE_NO_ANSWER) {
    // The check is due when timed checks are off or the timeout in seconds has passed. For
    // example, 5 gives 5000 ms. The DWORD subtraction still gives the elapsed time after the tick
    // count wraps.
    auto timeTest = [&]() -> DWORD {
      return !m_bTimedCheck || m_pSystem->GetTickCount() - m_dwLastStatusTick >= m_dwStatusCheckTimeout * 1000;
    };
    const DWORD t = m_dwStatusCheckType;
    if (m_dwStatusRequestMode == 1) {
      if (t == 0) dwNeeded = timeTest();
      else if (t == 1) dwNeeded = dwForce ? timeTest() : 1;
      else if (t == 3) dwNeeded = dwForce ? 1 : timeTest();
      else dwNeeded = 1;
      // After its first pass, type 2 becomes type 1. Later calls then use the type-1 rule: always
      // due when not forced, and time-gated when forced.
      if (t == 2) m_dwStatusCheckType = 1;
    } else {
      dwNeeded = (t == 10 && dwForce) ? 1 : timeTest();
    }
  }
  // A failed job whose timeout has expired suppresses the check, even one that was due.
  return FailedJobTimeoutExpired(m_dwJobId) ? 0 : dwNeeded;
}

// A null-buffer GetJob sizes the JOB_INFO_1W. The full record is then read, only pStatus is
// replaced, and the record is written back. Position 0 leaves the job's place in the queue
// unchanged.
DWORD TPortHandlerClassCommon::SetJobStatusText(LPCWSTR pText) {
  if (m_hPrinter == INVALID_HANDLE_VALUE) return 0;
  DWORD cbNeeded = 0;
  if (m_pSystem->GetJob(m_hPrinter, m_dwJobId, 1, nullptr, 0, &cbNeeded)) return 1;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
  std::vector<BYTE> vecJob(cbNeeded);
  if (!m_pSystem->GetJob(m_hPrinter, m_dwJobId, 1, vecJob.data(), cbNeeded, &cbNeeded)) return 0;
  auto* pJob = reinterpret_cast<JOB_INFO_1W*>(vecJob.data());
  pJob->pStatus = const_cast<LPWSTR>(pText);
  pJob->Position = 0;
  return m_pSystem->SetJob(m_hPrinter, m_dwJobId, 1, vecJob.data(), 0) ? 1 : 0;
}

// The common handler has no status query. It reports ERROR_NOT_SUPPORTED and returns 0.
DWORD TPortHandlerClassCommon::GetPrinterStatus(TPrinterStatus*, DWORD, LPCWSTR, TStatusRequest&) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

// Returns 1 on every path; the outcome is in *pdwResult. When no check is needed, mode 4 turns
// timed checks on, and other modes repeat the current flag.
DWORD TPortHandlerClassCommon::UpdateAndPublishStatus(BYTE nMode, DWORD* pdwResult) {
  if (!IsStatusCheckNeeded(1, nMode)) {
    if (nMode == 4) {
      m_bTimedCheck = 1;
      *pdwResult = 1;
    } else {
      *pdwResult = m_bTimedCheck;
    }
    return 1;
  }
  if (!m_pSharedMemory) m_pSharedMemory = std::make_unique<TSharedMemory>();
  // Print mode 2 builds on the stored status, while other modes start from a fresh block.
  TPrinterStatus status = m_dwPrintMode == 2 ? m_PrinterStatus : NewJobStatusBlock();
  // Only a successful request moves the tick, so a failed one leaves the timeout elapsed.
  if (RequestStatus(&status, GetId(), &m_dwActivity, nMode, pdwResult)) m_dwLastStatusTick = m_pSystem->GetTickCount();
  if (m_dwMaximumLabelsOnPrinter != 0 && m_dwMaximumLabelsOnPrinter < m_dwLabelsOnPrinter) {
    // The printer holds more labels than allowed: the end of the job asks again.
    *pdwResult = 0;
    m_pSystem->Sleep(500);
  }
  // A zero result turns the time gate off, so the next IsStatusCheckNeeded does not wait.
  m_bTimedCheck = *pdwResult;
  m_dwLastPublishTick = m_pSystem->GetTickCount();
  m_bUnsolicitedStatus = 0;
  m_PrinterStatus = status;
  // While HasUnsolicitedStatus reports one, a no-answer result is stored but not published.
  if (!HasUnsolicitedStatus() || status.nStatusCode != STATUS_CODE_NO_ANSWER) Publish(status);
  return 1;
}

// Does nothing and always reports false.
bool TPortHandlerClass::QueryStatus(DWORD*, TPrinterStatus*, DWORD, LPCWSTR, CSystem*, TStatusRequest&) {
  return false;
}
