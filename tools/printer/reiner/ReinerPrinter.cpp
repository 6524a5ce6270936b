/*
 * Simulates a Reiner printer that answers two fixed device-status calls with a binary record.
 * ScanRequest recognises either call, and Answer returns Record over the current status and record
 * length whichever call came.
 */
#include "ReinerPrinter.h"

#include <algorithm>
#include <cstring>

const std::string CReinerPrinter::JOB_CALL = "function(25,RMAPI_GetDeviceStatus,0,)";
const std::string CReinerPrinter::QUERY_CALL = "function(25,RMAPI_GetDeviceStatus,1,)";

void CReinerPrinter::SetDeviceStatus(const TDeviceStatus& status) { SetLocked(m_status, status); }

void CReinerPrinter::SetRecordLength(size_t cbRecord) { SetLocked(m_cbRecord, cbRecord); }

int CReinerPrinter::Calls(const std::string& strCall) const { return RequestCount(strCall); }

// The buffer starts at least 20 zeroed bytes so the copies up to byte 13 fit; bytes 6-7, 10-11 and
// 14 onward stay zero. The resize then cuts or pads to cbRecord: with 10 the first level (bytes
// 8-9) survives and the second is lost.
std::string CReinerPrinter::Record(const TDeviceStatus& status, size_t cbRecord) {
  std::string strRecord(std::max<size_t>(cbRecord, 20), '\0');
  memcpy(&strRecord[0], &status.dwDeviceStatus, 4);
  memcpy(&strRecord[4], &status.wSecondStatus, 2);
  memcpy(&strRecord[8], &status.wLevel1, 2);
  memcpy(&strRecord[12], &status.wLevel2, 2);
  strRecord.resize(cbRecord);
  return strRecord;
}

CReinerPrinter::TScan CReinerPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixedAny(bytes, {JOB_CALL, QUERY_CALL});
}

std::string CReinerPrinter::Answer(std::string_view, const std::string&) { return Record(m_status, m_cbRecord); }
