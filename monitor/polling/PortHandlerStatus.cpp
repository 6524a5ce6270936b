// The handler's status operations: when a status check is allowed and due, and the job's status
// text in the spooler.

#include "TPortHandlerClass.h"

#include "JSONDocument.h"
#include "JSONGenerator.h"
#include "LanguageTable.h"
#include "LMTrans.h"
#include "Locks.h"
#include "PortContext.h"
#include "SharedMemory.h"
#include "StatusResult.h"
#include "StatusTexts.h"
#include "System.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>

#include <vector>

namespace {

// What the status block tells the status application, as a report: its status code, put in front
// of the printer's own codes as "QVMGetStatus" puts it, and those codes.
TStatusResult ResultFromBlock(TPrinterStatus status) {
  PutStatusCodeFirst(status);
  TStatusResult result;
  switch (status.nStatusCode) {
    case STATUS_CODE_NO_ANSWER:
    case STATUS_CODE_NOT_BIDIRECTIONAL:
      // Nothing is known of a printer that was not reached or cannot answer.
      result.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
      return result;
    case STATUS_CODE_NONE_YET:
      result.m_eOperationState = OPERATION_UNKNOWN;
      result.AddStatus(UnknownWarning, FormatCodeText(STATUS_CODE_NONE_YET));
      return result;
    case STATUS_CODE_IN_PROGRESS:
      result.m_eOperationState = OPERATION_BUSY;
      result.AddStatus(UnknownWarning, FormatCodeText(STATUS_CODE_IN_PROGRESS));
      return result;
    default:
      break;
  }
  // The printer's codes as they are, up to the first that is none. A status code above 0 stands
  // first with its whole value: a printer's number above 32767 reads negative in its 16-bit place.
  size_t nNext = 0;
  if (status.nStatusCode > 0) {
    result.AddStatus(UnknownError, FormatCodeText(status.nStatusCode));
    nNext = 1;
  }
  for (; nNext < PRINTER_STATUS_NATIVE_CODES && status.anNativeCodes[nNext] > 0; ++nNext)
    result.AddStatus(UnknownError, FormatCodeText(status.anNativeCodes[nNext]));
  return result;
}

// How bad a status reads, worst first.
enum EStatusRank { RANK_NOT_REACHED, RANK_ERROR, RANK_WARNING, RANK_OK };

EStatusRank Rank(const TPrinterStatus& status, const TStatusResult& result) {
  // Nothing asked yet tells nothing of the printer: any warning or error it gives reads worse.
  if (status.nStatusCode == STATUS_CODE_NONE_YET) return RANK_OK;
  if (status.nStatusCode == STATUS_CODE_NO_ANSWER || result.m_eOperationState == OPERATION_NOT_ACCESSIBLE)
    return RANK_NOT_REACHED;
  switch (GetOverallStatus(result)) {
    case OVERALL_ERROR: return RANK_ERROR;
    case OVERALL_WARNING: return RANK_WARNING;
    default: return RANK_OK;
  }
}

}  // namespace

DWORD TPortHandlerClassCommon::IsStatusCheckAllowed(BYTE nMode) {
  const DWORD t = m_dwStatusCheckType;
  if (m_dwStatusRequestMode != 0) return t != STATUS_CHECK_NEVER || nMode != STATUS_MODE_END_OF_JOB;
  switch (t) {
    case STATUS_CHECK_NEVER: return 0;
    case STATUS_CHECK_QUERIES: return nMode == STATUS_MODE_QUERY;
    case STATUS_CHECK_IN_JOB: return nMode != STATUS_MODE_QUERY && nMode != STATUS_MODE_END_OF_JOB;
    case STATUS_CHECK_DEFAULT:
    case STATUS_CHECK_REPORT_ONLY: return nMode != STATUS_MODE_STATUS_MARKER && nMode != STATUS_MODE_END_OF_JOB;
    case STATUS_CHECK_AFTER_SETTINGS: return nMode == STATUS_MODE_SETTINGS_RECORD;
    case STATUS_CHECK_QUERIES_AND_JOB_END: return nMode == STATUS_MODE_QUERY || nMode == STATUS_MODE_END_OF_JOB;
    default: return nMode != STATUS_MODE_END_OF_JOB;
  }
}

DWORD TPortHandlerClassCommon::IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) {
  if (!IsStatusCheckAllowed(nMode)) return 0;
  DWORD dwNeeded = 0;
  const LONG nCode = m_PrinterStatus.nStatusCode;
  // In print mode 2 a known status serves until a query is forced.
  if (dwForce || m_dwPrintMode != 2 || nCode == STATUS_CODE_NONE_YET || nCode == STATUS_CODE_NO_ANSWER) {
    auto timeTest = [&]() -> DWORD {
      return !m_bTimedCheck || m_bCheckDueAfterJob ||
             m_pSystem->GetTickCount() - m_dwLastStatusTick >= m_dwStatusCheckTimeout * 1000;
    };
    const DWORD t = m_dwStatusCheckType;
    if (m_dwStatusRequestMode == 1) {
      if (t == STATUS_CHECK_NEVER) dwNeeded = timeTest();
      else if (t == STATUS_CHECK_QUERIES) dwNeeded = dwForce ? timeTest() : 1;
      else if (t == STATUS_CHECK_DEFAULT) dwNeeded = dwForce ? 1 : timeTest();
      else dwNeeded = 1;
      if (t == STATUS_CHECK_IN_JOB) m_dwStatusCheckType = STATUS_CHECK_QUERIES;
    } else {
      dwNeeded = (t == STATUS_CHECK_FORCED_ALWAYS && dwForce) ? 1 : timeTest();
    }
  }
  return FailedJobTimeoutExpired(m_dwJobId) ? 0 : dwNeeded;
}

DWORD TPortHandlerClassCommon::SetJobStatusText(LPCWSTR pText) { return WriteJobStatusText(pText, false); }

DWORD TPortHandlerClassCommon::WriteJobStatusText(LPCWSTR pText, bool bKeepPosition) {
  if (m_hPrinter == INVALID_HANDLE_VALUE) return 0;
  DWORD cbNeeded = 0;
  if (m_pSystem->GetJob(m_hPrinter, m_dwJobId, 1, nullptr, 0, &cbNeeded)) return 1;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
  std::vector<BYTE> vecJob(cbNeeded);
  if (!m_pSystem->GetJob(m_hPrinter, m_dwJobId, 1, vecJob.data(), cbNeeded, &cbNeeded)) return 0;
  auto* pJob = reinterpret_cast<JOB_INFO_1W*>(vecJob.data());
  pJob->pStatus = const_cast<LPWSTR>(pText);
  if (!bKeepPosition) pJob->Position = 0;
  return m_pSystem->SetJob(m_hPrinter, m_dwJobId, 1, vecJob.data(), 0) ? 1 : 0;
}

DWORD TPortHandlerClassCommon::GetPrinterStatus(TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR pValueName,
                                                TStatusRequest& request) {
  CLogScope scope(*this, "GetPrinterStatus");
  if (!IsBiDirPort(m_strPortName.c_str(), 0xFFFFFFFF)) {
    // A port that cannot answer: the stored status, marked as such.
    const DWORD cbCopy = pStatus->cbSize == 0 ? PRINTER_STATUS_SIZE : std::min(pStatus->cbSize, PRINTER_STATUS_SIZE);
    const TPrinterStatus stored = StoredStatus();
    memcpy(pStatus, &stored, cbCopy);
    pStatus->nStatusCode = STATUS_CODE_NOT_BIDIRECTIONAL;
    // No family is asked, so none reports: the report says what the block says.
    if (IsGetJSONRequest(pValueName)) WriteBlockReport(*pStatus, request);
    return 0;
  }
  CCriticalSectionLock handlerLock(m_csHandler);
  CCriticalSectionLock contextLock(*m_pContextLock);
  CPortClaim query(*m_pPortState, *m_pSystem);
  if (IsJobStarting() || !query.Take(IDLE, GETSTATUS)) {
    // A job, a query or a pass-through holds the port, or a job's start is in progress: the stored
    // status answers, and so does the report of a JSON query, which otherwise would answer nothing.
    *pStatus = StoredStatus();
    if (IsGetJSONRequest(pValueName)) WriteStoredReport(request);
    return 1;
  }
  m_dwActivity = ACTIVITY_QUERYING;
  const std::wstring strDocName = L"GetPrinterStatus" + GetStatusNameSuffix();
  if (m_szJobName[0]) memcpy(pStatus->szJobName, m_szJobName, sizeof(pStatus->szJobName));
  pStatus->dwJobCounter = m_dwLabelTotal;
  if (pValueName && wcsncmp(pValueName, L"QVMGetStatus", 12) == 0 && wcslen(pValueName) > 12) {
    if (DWORD dwId = GetBiDirTypeFromValueName(pValueName)) SetId(dwId);
  }
  if (IsStatusCheckAllowed(STATUS_MODE_QUERY)) SetId(GetLanguageIdFromDevmode());

  DWORD dwResult = 0;
  if (!IsStatusCheckNeeded(0, STATUS_MODE_QUERY) && !request.m_bValid) {
    // The stored status serves, and tells the report of a request that reads as none.
    *pStatus = m_PrinterStatus;
    if (IsGetJSONRequest(pValueName)) WriteStoredReport(request);
  } else {
    bool bOpened = false;
    if (m_pSystem->GetOpenDocumentCount(m_hPort) == 0 && !m_bSkipStartDocPort) {
      DOC_INFO_1W info{const_cast<LPWSTR>(strDocName.c_str()), nullptr, const_cast<LPWSTR>(L"RAW")};
      bOpened = m_pSystem->StartDocPort(m_hPort, const_cast<LPWSTR>(GetPrinterName()), 0, 1,
                                        reinterpret_cast<LPBYTE>(&info));
      Log("GetPrinterStatus - StartDocPort");
      if (bOpened) {
        CountOpenDocument(true);
      } else {
        Log("GetPrinterStatus - StartDoc FAILED");
        pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
        m_dwActivity = ACTIVITY_IDLE;
        StoreStatus(*pStatus, nullptr);
      }
    }
    // A family that opens its own documents (the skip flag) asks its printer without one open here.
    if (m_pSystem->GetOpenDocumentCount(m_hPort) != 0 || m_bSkipStartDocPort) {
      DWORD dwStatusWord = 0;
      try {
        dwResult = QueryStatus(&dwStatusWord, pStatus, dwVersion, pValueName, m_pSystem.get(), request);
      } catch (...) {
        // A family's query failed: the printer counts as not reached; the port is put back below.
        pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
        StoreStatus(*pStatus, nullptr);
        m_pJsonDocument->Clear();
        dwResult = 0;
      }
    }
    // A family that asks its printer directly writes no report of its own, and a query that did not
    // run or failed has none: the report says what the block says.
    if (IsGetJSONRequest(pValueName) && !m_pJsonDocument->HasText()) WriteBlockReport(*pStatus, request);
    if (bOpened && m_pSystem->GetOpenDocumentCount(m_hPort) != 0 && !m_bSkipStartDocPort) {
      m_pSystem->EndDocPort(m_hPort);
      CountOpenDocument(false);
      Log("GetPrinterStatus - EndDoc");
    }
  }
  m_dwActivity = ACTIVITY_IDLE;
  return dwResult;
}

DWORD TPortHandlerClassCommon::UpdateAndPublishStatus(BYTE nMode, DWORD* pdwResult) {
  if (!IsStatusCheckNeeded(1, nMode)) {
    if (nMode == STATUS_MODE_END_OF_JOB) {
      m_bTimedCheck = 1;
      *pdwResult = 1;
    } else {
      *pdwResult = m_bTimedCheck;
    }
    return 1;
  }
  if (!m_pSharedMemory) m_pSharedMemory = std::make_unique<TSharedMemory>();
  const TPrinterStatus jobStatus = NewJobStatusBlock();
  TPrinterStatus status = m_dwPrintMode == 2 ? m_PrinterStatus : jobStatus;
  // The family writes the printer's status into the block as it learns it; until then the block
  // says that the answer is awaited.
  status.nStatusCode = STATUS_CODE_IN_PROGRESS;
  m_pCheckedResult.reset();
  if (RequestStatus(&status, GetId(), &m_dwActivity, nMode, pdwResult)) {
    m_dwLastStatusTick = m_pSystem->GetTickCount();
    m_bCheckDueAfterJob = false;
  }
  if (m_dwMaximumLabelsOnPrinter != 0 && m_dwMaximumLabelsOnPrinter < m_dwLabelsOnPrinter) {
    // The printer holds more labels than allowed: the end of the job asks again.
    *pdwResult = 0;
    m_pSystem->Sleep(500);
  }
  m_bTimedCheck = *pdwResult;
  m_dwLastPublishTick = m_pSystem->GetTickCount();
  m_bUnsolicitedStatus = 0;
  if (status.nStatusCode == STATUS_CODE_IN_PROGRESS) {
    // The check learnt nothing of the printer (its answer is still awaited, or the family asks
    // nothing in this mode): the status stays what the printer last gave, never a "ready" it did
    // not send; only the job's name and counter move on.
    StoreJobFields(jobStatus);
  } else {
    StoreStatus(status, m_pCheckedResult.get());
  }
  m_pCheckedResult.reset();
  PublishCheckedStatus(m_PrinterStatus);
  return 1;
}

TPrinterStatus TPortHandlerClassCommon::StoredStatus() {
  std::lock_guard<std::mutex> lock(m_mtxStatus);
  return m_PrinterStatus;
}

namespace {
// The part of a block that tells the printer's status, as against the job's names and counter.
bool SameStatus(const TPrinterStatus& a, const TPrinterStatus& b) {
  return a.nStatusCode == b.nStatusCode && memcmp(a.anNativeCodes, b.anNativeCodes, sizeof(a.anNativeCodes)) == 0 &&
         memcmp(a.awLevels, b.awLevels, sizeof(a.awLevels)) == 0;
}
}  // namespace

void TPortHandlerClassCommon::StoreStatus(const TPrinterStatus& status, const TStatusResult* pResult) {
  // A result never reads better than its block: a printer that was not reached, or a port that
  // cannot answer, reads "not accessible" whatever else a family's result says.
  const bool bNotReached =
      status.nStatusCode == STATUS_CODE_NO_ANSWER || status.nStatusCode == STATUS_CODE_NOT_BIDIRECTIONAL;
  if (pResult && bNotReached && pResult->m_eOperationState != OPERATION_NOT_ACCESSIBLE) pResult = nullptr;
  std::unique_ptr<TStatusResult> pCopy = pResult ? std::make_unique<TStatusResult>(*pResult) : nullptr;
  std::lock_guard<std::mutex> lock(m_mtxStatus);
  if (pCopy || !SameStatus(status, m_PrinterStatus)) m_pStatusResult = std::move(pCopy);
  m_PrinterStatus = status;
}

void TPortHandlerClassCommon::StoreStatusKeepingReport(const TPrinterStatus& status) {
  std::lock_guard<std::mutex> lock(m_mtxStatus);
  if (!m_pStatusResult) m_pStatusResult = std::make_unique<TStatusResult>(ResultFromBlock(m_PrinterStatus));
  m_PrinterStatus = status;
}

TStatusResult TPortHandlerClassCommon::StoredResult() {
  std::lock_guard<std::mutex> lock(m_mtxStatus);
  return m_pStatusResult ? *m_pStatusResult : ResultFromBlock(m_PrinterStatus);
}

bool TPortHandlerClassCommon::ReadsWorseThanStored(const TPrinterStatus& status, const TStatusResult& result) {
  std::lock_guard<std::mutex> lock(m_mtxStatus);
  const TStatusResult stored = m_pStatusResult ? *m_pStatusResult : ResultFromBlock(m_PrinterStatus);
  return Rank(status, result) < Rank(m_PrinterStatus, stored);
}

void TPortHandlerClassCommon::KeepCheckedResult(const TStatusResult& result) {
  m_pCheckedResult = std::make_unique<TStatusResult>(result);
}

void TPortHandlerClassCommon::StoreJobFields(const TPrinterStatus& jobStatus) {
  std::lock_guard<std::mutex> lock(m_mtxStatus);
  TPrinterStatus status = jobStatus;
  status.nStatusCode = m_PrinterStatus.nStatusCode;
  memcpy(status.anNativeCodes, m_PrinterStatus.anNativeCodes, sizeof(status.anNativeCodes));
  memcpy(status.awLevels, m_PrinterStatus.awLevels, sizeof(status.awLevels));
  m_PrinterStatus = status;
}

void TPortHandlerClassCommon::WriteJsonReport(const TStatusResult& result, LPCWSTR pResponseType, DWORD dwLanguage) {
  ReadTestMode();
  CJSONGenerator(result, GetPrinterName(), pResponseType, dwLanguage, m_pJsonDocument.get(), m_pTranslator.get(),
                 m_dwTestMode == 1);
}

void TPortHandlerClassCommon::WriteBlockReport(const TPrinterStatus& status, const TStatusRequest& request) {
  m_pJsonDocument->Clear();
  WriteJsonReport(ResultFromBlock(status), request.m_strResponseType.c_str(), request.m_dwLanguage);
}

void TPortHandlerClassCommon::WriteStoredReport(const TStatusRequest& request) {
  // The stored result tells the printer's status as the family read it (a family's own ready code,
  // Sato's 'A', reads as an unknown error in a report of the block); without one the block does.
  TPrinterStatus status;
  std::optional<TStatusResult> result;
  {
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    status = m_PrinterStatus;
    if (m_pStatusResult) result = *m_pStatusResult;
  }
  if (result) {
    m_pJsonDocument->Clear();
    WriteJsonReport(*result, request.m_strResponseType.c_str(), request.m_dwLanguage);
  } else {
    WriteBlockReport(status, request);
  }
  m_bReportFromStore = true;
}

bool TPortHandlerClass::QueryStatus(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR, CSystem*,
                                    TStatusRequest&) {
  GetStatusFromPrinter(pStatusWord, pStatus, GetId(), dwVersion);
  m_dwLastStatusTick = m_pSystem->GetTickCount();
  m_bCheckDueAfterJob = false;
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  LogValue("Returned Status[0]", static_cast<int>(*pStatusWord));
  StoreStatus(*pStatus, nullptr);
  return false;
}

bool TPortHandlerClassContainer::QueryStatus(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR,
                                             CSystem*, TStatusRequest& request) {
  TStatusResult result;
  DWORD dwCallResult = 0, dwCheckResult = 0;
  TStatusQueryContext context{0, pStatusWord, pStatus, &dwCallResult, &dwCheckResult, &result};
  GetStatusFromPrinter(request, context, dwVersion);
  m_dwLastStatusTick = m_pSystem->GetTickCount();
  m_bCheckDueAfterJob = false;
  LogValue("Returned Status[0]", static_cast<int>(*pStatusWord));
  StoreStatus(*pStatus, &result);
  m_pJsonDocument->Clear();
  WriteJsonReport(result, request.m_strResponseType.c_str(), request.m_dwLanguage);
  return true;
}

DWORD TPortHandlerClassContainer::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                BYTE nMode, DWORD* pdwResult) {
  TStatusResult result;
  TStatusRequest request;
  ParseGetJsonRequest(request, nMode, 0, nullptr);
  request.m_dwBiDirType = dwBiDirType;
  request.m_bQuick = 1;
  DWORD dwCallResult = 0;
  TStatusQueryContext context{0, pdwActivity, pStatus, &dwCallResult, pdwResult, &result};
  return RequestStatusFromPrinter(request, context);
}

bool TPortHandlerClassCommon::SkipsJobTimeQuery(const TStatusRequest& request) const {
  return (m_wSettingsFlags & 2) || request.m_nMode == STATUS_MODE_JOB_INFORMATION;
}

void TPortHandlerClassCommon::SetJobStatusFromResult(const TStatusResult& result) {
  DWORD dwLanguage = 0;
  {
    std::lock_guard<std::mutex> cache(m_mtxJsonCache);
    dwLanguage = m_StatusRequest.m_dwLanguage;
  }
  std::vector<std::wstring> vecErrors, vecWarnings, vecInfos;
  for (const TStatusEntry& entry : result.m_vecStatus) {
    const std::wstring strText = m_pTranslator->Translate(EStatusIDToShortString(entry.m_eID), dwLanguage);
    switch (entry.m_eType) {
      case STATUS_TYPE_ERROR:
      case STATUS_TYPE_ERROR_FATAL: vecErrors.push_back(strText); break;
      case STATUS_TYPE_WARNING:
      case STATUS_TYPE_WARNING_STOPPED: vecWarnings.push_back(strText); break;
      case STATUS_TYPE_INFO: vecInfos.push_back(strText); break;
      default: break;  // hidden
    }
  }
  std::wstring strText = !vecErrors.empty() ? L"Error - " : (!vecWarnings.empty() || !vecInfos.empty()) ? L"Printing - " : L"";
  bool bFirst = true;
  for (const auto* pList : {&vecErrors, &vecWarnings, &vecInfos}) {
    for (const std::wstring& strItem : *pList) {
      if (!bFirst) strText += L", ";
      strText += strItem;
      bFirst = false;
    }
  }
  SetJobStatusText(strText.c_str());
}
