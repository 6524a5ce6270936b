#pragma once
// A simulated Reiner printer: its port takes function calls as text and answers the device-status
// calls "function(25,RMAPI_GetDeviceStatus,0,)" and "...,1,)" with a little-endian record: the
// device status (32 bits), a second status, two levels (16 bits each, 4 bytes apart) and four
// bytes more. The record's values and its length can be changed while a job runs.

#include "RequestScanningPrinter.h"

class CReinerPrinter : public CRequestScanningPrinter {
public:
  struct TDeviceStatus {
    DWORD dwDeviceStatus = 100;  // ready
    WORD wSecondStatus = 0;
    WORD wLevel1 = 0;
    WORD wLevel2 = 0;
  };
  static const std::string JOB_CALL;
  static const std::string QUERY_CALL;

  void SetDeviceStatus(const TDeviceStatus& status);
  void SetRecordLength(size_t cbRecord);  // 20 as a rule; shorter records are cut off
  int Calls(const std::string& strCall) const;

  static std::string Record(const TDeviceStatus& status, size_t cbRecord = 20);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  TDeviceStatus m_status;
  size_t m_cbRecord = 20;
};
