#include "TReinerPrinterHandlerClass.h"

#include "AnswerEnd.h"
#include "ByteView.h"
#include "COneReadPortReader.h"
#include "System.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr DWORD BIDI_REINER = 36;
const char JOB_CALL[] = "function(25,RMAPI_GetDeviceStatus,0,)";
const char QUERY_CALL[] = "function(25,RMAPI_GetDeviceStatus,1,)";
constexpr DWORD REPLY_BUFFER_SIZE = 4096;
constexpr DWORD REPLY_WAIT_MS = 200;  // the printer's time to answer a call, which it does in one piece
constexpr DWORD SEND_TRIES = 10;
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
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  // A status is asked at most every ten seconds, counted from the handler's creation.
  SetStatusCheckType(STATUS_CHECK_TYPE);
  SetStatusCheckTimeout(STATUS_CHECK_SECONDS);
  m_dwLastStatusTick = m_pSystem->GetTickCount();
}

CPortReader* TReinerPrinterHandlerClass::CreatePortReader() {
  return new COneReadPortReader(m_pSystem.get(), m_hPort, this, REPLY_WAIT_MS, REPLY_BUFFER_SIZE);
}

void TReinerPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(m_strCall.data(), static_cast<DWORD>(m_strCall.size()));
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

DWORD TReinerPrinterHandlerClass::ExchangeCommand(std::vector<BYTE>& vecReply, const char* pszCall) {
  CLogScope scope(*this, "StatusRequest");
  Log("StatusRequest begin");
  m_strCall = pszCall;
  CPortCommunicator& communicator = Communicator();
  communicator.Reset();
  // Write the call (a few tries for a port that takes it in pieces), then one read pass.
  std::string strReply;
  EExchangeStep eStep = EExchangeStep::Waiting;
  for (DWORD dwTry = 0; dwTry < SEND_TRIES && eStep == EExchangeStep::Waiting &&
                        communicator.Writer().GetWritten() < m_strCall.size();
       ++dwTry)
    eStep = StepExchange(nullptr, strReply, EStepReport::Quiet);
  // A reply ends the exchange and clears the writer: its call was written whole.
  const bool bWritten = eStep == EExchangeStep::Reply || communicator.Writer().GetWritten() == m_strCall.size();
  communicator.Reset();
  if (bWritten) Log("Command Sent To Printer");
  if (eStep == EExchangeStep::Failed || !bWritten) {
    SetLastError(ERROR_READ_FAULT);
    Log("Read From Printer Failed");
    return 0;
  }
  vecReply.assign(REPLY_BUFFER_SIZE, 0);
  DWORD cbRead = static_cast<DWORD>(std::min<size_t>(strReply.size(), REPLY_BUFFER_SIZE));
  memcpy(vecReply.data(), strReply.data(), cbRead);
  if (cbRead == 0) {
    Log("Second Read From Printer");
    // The record has a fixed length: once it is there, nothing more is to come, and reading on to
    // an empty read would cost a network port a whole read time-out.
    if (!ReadFromPrinter(vecReply.data(), REPLY_BUFFER_SIZE, &cbRead, AnswerOfLength(RECORD_LENGTH))) {
      Log("Second Read From Printer failed");
      SetLastError(ERROR_READ_FAULT);
      return 0;
    }
  }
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
  const DWORD cbReply = ExchangeCommand(vecReply, bJobCall ? JOB_CALL : QUERY_CALL);
  if (cbReply < RECORD_LENGTH) {
    Log("Status Request Failed");
    nStatus = STATUS_CODE_NO_ANSWER;
    if (pStatus) WriteNotReached(*pStatus);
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
  // The device's number, 0 to 65535: read signed, its upper half would be the monitor's own
  // negative codes (-1 not reached, -3 printing, ...).
  nStatus = static_cast<LONG>(dwDeviceStatus & 0xFFFF);
  return 1;
}

DWORD TReinerPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  LONG nStatus = 0;
  dwDone = 1;
  const DWORD dwResult = QueryDeviceStatus(nStatus, pStatus, dwDone, pdwActivity != nullptr);
  // The block answers the status application, so its code carries the device's status.
  pStatus->nStatusCode = nStatus;
  return dwResult;
}

DWORD TReinerPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                       DWORD dwBiDirType, DWORD dwVersion) {
  if (dwBiDirType != BIDI_REINER) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}

DWORD TReinerPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                BYTE nMode, DWORD* pdwResult) {
  *pdwResult = 1;
  if (nMode == 3) return 0;
  DWORD dwReady = 1;
  if (dwBiDirType == BIDI_REINER) PollStatus(pStatus, pdwActivity, dwReady);
  if (m_nJobTracking != 0) *pdwResult = dwReady;
  return 1;
}
