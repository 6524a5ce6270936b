#include "TReinerPrinterHandlerClass.h"

#include "ByteView.h"
#include "System.h"

#include <algorithm>
#include <string>

namespace {

constexpr DWORD BIDI_REINER = 36;
const char JOB_CALL[] = "function(25,RMAPI_GetDeviceStatus,0,)";
const char QUERY_CALL[] = "function(25,RMAPI_GetDeviceStatus,1,)";
constexpr DWORD REPLY_BUFFER_SIZE = 4096;
constexpr DWORD SEND_RETRIES = 10;
constexpr DWORD SEND_PAUSE_MS = 10;
constexpr DWORD REPLY_WAIT_MS = 200;
constexpr DWORD STATUS_CHECK_TYPE = 10;
constexpr DWORD STATUS_CHECK_SECONDS = 10;
constexpr LONG DEVICE_READY = 100;

// The device-status record, little-endian.
constexpr DWORD RECORD_LENGTH = 20;
constexpr DWORD RECORD_DEVICE_STATUS = 0;
constexpr DWORD RECORD_SECOND_STATUS = 4;
constexpr DWORD RECORD_LEVEL_6 = 8;
constexpr DWORD RECORD_LEVEL_7 = 12;

}  // namespace

TReinerPrinterHandlerClass::TReinerPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  // A status is asked at most every ten seconds, counted from the handler's creation.
  SetStatusCheckType(STATUS_CHECK_TYPE);
  SetStatusCheckTimeout(STATUS_CHECK_SECONDS);
  m_dwLastStatusTick = m_pSystem->GetTickCount();
}

DWORD TReinerPrinterHandlerClass::ExchangeCommand(std::vector<BYTE>& vecReply, HANDLE hPort, const char* pszCall) {
  CLogScope scope(*this, "StatusRequest");
  Log("StatusRequest begin");
  Log("Clearing port");
  std::vector<BYTE> vecBuffer(REPLY_BUFFER_SIZE, 0);

  std::string strCall = pszCall;
  DWORD cbWritten = 0;
  const bool bSent = SendToPrinter(reinterpret_cast<LPBYTE>(strCall.data()), static_cast<DWORD>(strCall.size()),
                                   &cbWritten, SEND_RETRIES, SEND_PAUSE_MS, nullptr);
  Log("Command Sent To Printer");
  m_pSystem->Sleep(REPLY_WAIT_MS);

  DWORD cbRead = 0;
  BOOL bRead = FALSE;
  if (bSent && cbWritten == strCall.size()) {
    bRead = m_pSystem->ReadPort(hPort, vecBuffer.data(), REPLY_BUFFER_SIZE, &cbRead);
    cbRead = std::min(cbRead, REPLY_BUFFER_SIZE);
    if (bRead && cbRead != 0) LogDataFromPrinter(vecBuffer.data(), cbRead);
    if (IsLoggingEnabled()) {
      LogValue("Read status response from port", bRead);
      if (bRead) LogReadData(std::string(vecBuffer.begin(), vecBuffer.begin() + cbRead).c_str());
    }
  }
  if (!bRead) {
    SetLastError(ERROR_READ_FAULT);
    Log("Read From Printer Failed");
    return 0;
  }
  if (cbRead == 0) {
    Log("Second Read From Printer");
    if (!ReadFromPrinter(vecBuffer.data(), REPLY_BUFFER_SIZE, &cbRead)) {
      Log("Second Read From Printer failed");
      SetLastError(ERROR_READ_FAULT);
      return 0;
    }
  }
  vecReply = std::move(vecBuffer);
  return cbRead;
}

DWORD TReinerPrinterHandlerClass::QueryDeviceStatus(LONG& nStatus, TPrinterStatus* pStatus, DWORD& dwReady,
                                                    bool bJobCall) {
  if (!IsBiDirPort(m_strPortName.c_str(), 0xFFFFFFFF)) {
    if (pStatus) pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    return 1;
  }
  std::vector<BYTE> vecReply;
  const DWORD cbReply = ExchangeCommand(vecReply, m_hPort, bJobCall ? JOB_CALL : QUERY_CALL);
  if (cbReply < RECORD_LENGTH) {
    Log("Status Request Failed");
    nStatus = STATUS_CODE_NO_ANSWER;
    if (pStatus) pStatus->anNativeCodes[0] = -1;
    SetLastError(ERROR_READ_FAULT);
    return 0;
  }
  const CByteView record(vecReply.data(), cbReply);
  const DWORD dwDeviceStatus = record.Read<DWORD>(RECORD_DEVICE_STATUS);
  dwReady = 0;
  if (pStatus) {
    dwReady = dwDeviceStatus == DEVICE_READY;
    pStatus->anNativeCodes[1] = record.Read<SHORT>(RECORD_SECOND_STATUS);
    pStatus->awLevels[6] = record.Read<WORD>(RECORD_LEVEL_6);
    pStatus->awLevels[7] = record.Read<WORD>(RECORD_LEVEL_7);
    pStatus->anNativeCodes[0] = static_cast<SHORT>(dwDeviceStatus & 0xFFFF);
  }
  nStatus = static_cast<SHORT>(dwDeviceStatus & 0xFFFF);
  return 1;
}

DWORD TReinerPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                       DWORD dwBiDirType, DWORD) {
  if (dwBiDirType != BIDI_REINER) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  LONG nStatus = 0;
  DWORD dwReady = 0;
  const DWORD dwResult = QueryDeviceStatus(nStatus, pStatus, dwReady, false);
  // The block answers the status application, so its code carries the device's status.
  pStatus->nStatusCode = nStatus;
  *pStatusWord = static_cast<DWORD>(nStatus);
  return dwResult;
}

DWORD TReinerPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD*, BYTE nMode,
                                                DWORD* pdwResult) {
  *pdwResult = 1;
  DWORD dwReady = 1;  // a failed exchange holds nothing back
  if (nMode == 3) return 0;
  if (dwBiDirType == BIDI_REINER) {
    LONG nStatus = 0;
    QueryDeviceStatus(nStatus, pStatus, dwReady, true);
    pStatus->nStatusCode = nStatus;
  }
  if (m_nJobTracking != 0) *pdwResult = dwReady;
  return 1;
}
