#include "ReinerPrinter.h"

#include <cstring>

const std::string CReinerPrinter::JOB_CALL = "function(25,RMAPI_GetDeviceStatus,0,)";
const std::string CReinerPrinter::QUERY_CALL = "function(25,RMAPI_GetDeviceStatus,1,)";

void CReinerPrinter::SetDeviceStatus(const TDeviceStatus& status) { SetLocked(m_status, status); }

void CReinerPrinter::SetRecordLength(size_t cbRecord) { SetLocked(m_cbRecord, cbRecord); }

int CReinerPrinter::Calls(const std::string& strCall) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return strCall == JOB_CALL ? m_nJobCalls : m_nQueryCalls;
}

std::string CReinerPrinter::Record(const TDeviceStatus& status, size_t cbRecord) {
  std::string strRecord(std::max<size_t>(cbRecord, 20), '\0');
  memcpy(&strRecord[0], &status.dwDeviceStatus, 4);
  memcpy(&strRecord[4], &status.wSecondStatus, 2);
  memcpy(&strRecord[8], &status.wLevel1, 2);
  memcpy(&strRecord[12], &status.wLevel2, 2);
  strRecord.resize(cbRecord);
  return strRecord;
}

void CReinerPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (;;) {
    const size_t nJob = m_strPending.find(JOB_CALL), nQuery = m_strPending.find(QUERY_CALL);
    if (nJob == std::string::npos && nQuery == std::string::npos) break;
    const bool bJob = nJob < nQuery;
    m_strPending.erase(0, (bJob ? nJob : nQuery) + JOB_CALL.size());
    ++(bJob ? m_nJobCalls : m_nQueryCalls);
    SendLocked(Record(m_status, m_cbRecord));
  }
  // The start of a call may stand at the end.
  const size_t nStart = m_strPending.rfind('f');
  m_strPending.erase(0, nStart == std::string::npos ? m_strPending.size() : nStart);
}
