/*
 * Reads Pago status records from a printer that reports on its own once "STA ON" was sent, and
 * turns them into status codes. The switch-on is renewed after a minute of querying, and after an
 * abandoned job whose switch-on got no record. ReadStatusRecord gathers bytes for about 250 ms and
 * keeps the last whole record. DecodeStatus maps a polled record through PolledStatus, and
 * ParseStatusBlock maps a record read during a job through JobStatus; both fall back to the last
 * status when no record is usable.
 */
#include "TPagoPrinterHandlerClass.h"

#include "ParseHandler.h"
#include "System.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr DWORD BIDI_PAGO = 28;
const char REPORTING_ON[] = "STA ON\r\n";
const char RECORD_START[] = "STA ";
constexpr DWORD REPORTING_RENEWAL_MS = 60000;
constexpr DWORD READ_LIMIT_MS = 250;
constexpr DWORD READ_PAUSE_MS = 10;
constexpr DWORD READ_BUFFER_SIZE = 256;
constexpr DWORD SEND_RETRIES = 10;
constexpr DWORD SEND_PAUSE_MS = 10;
constexpr DWORD LETTER_OFFSET = 4;
constexpr DWORD ERROR_NUMBER_OFFSET = 6;
constexpr int ERROR_NUMBER_LENGTH = 4;
constexpr LONG JOB_STATUS_BASE = 4096;

// Statuses that stop the job.
bool IsAbortingStatus(LONG nStatus) {
  // Any other status, including -1 for an unknown letter, lets the job go on.
  for (LONG nAborting : {80, 100, 200, 1022, 1203, 4165})
    if (nStatus == nAborting) return true;
  return false;
}

bool IsRecord(const char* pRecord, size_t cbRecord) {
  // A record is RECORD_LENGTH bytes with no zero among them, starting with "STA ".
  return cbRecord >= TPagoPrinterHandlerClass::RECORD_LENGTH &&
         strnlen(pRecord, TPagoPrinterHandlerClass::RECORD_LENGTH) == TPagoPrinterHandlerClass::RECORD_LENGTH &&
         memcmp(pRecord, RECORD_START, sizeof(RECORD_START) - 1) == 0;
}

int ErrorNumber(const char* pRecord) {
  int nNumber = 0;
  // The error number is the four characters at 6, read as a decimal number.
  TParseHandler::GetNumberFromBuffer(reinterpret_cast<const BYTE*>(pRecord), TPagoPrinterHandlerClass::RECORD_LENGTH,
                                     ERROR_NUMBER_OFFSET, ERROR_NUMBER_LENGTH, nNumber);
  return nNumber;
}

// A polled record's status.
LONG PolledStatus(const char* pRecord) {
  // An E record maps through its error number: error -3 gives 32761, error 0 gives 32764, and
  // error 4165 stays 4165, which stops the job.
  switch (pRecord[LETTER_OFFSET]) {
    case 'I': return 32765;
    case 'R': return 32766;
    case 'P': return 32767;
    case 'E': break;
    default: return -1;
  }
  const int nError = ErrorNumber(pRecord);
  switch (nError) {
    case -12: return 32759;
    case -11: return 32760;
    case -3: return 32761;
    case -2: return 32762;
    case -1: return 32763;
    case 0: return 32764;
    default: return nError;
  }
}

// The status of a record read during a job.
LONG JobStatus(const char* pRecord) {
  const char chLetter = pRecord[LETTER_OFFSET];
  // An E record with a nonzero error gives that number; any other record, and an E with error 0,
  // gives 4096 plus the letter's byte, so 'P' (80) gives 4176.
  if (chLetter == 'E') {
    if (const int nError = ErrorNumber(pRecord)) return nError;
  }
  return JOB_STATUS_BASE + static_cast<BYTE>(chLetter);
}

}  // namespace

TPagoPrinterHandlerClass::TPagoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext), m_dwReportingTick(m_pSystem->GetTickCount()) {}

DWORD TPagoPrinterHandlerClass::ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD*, LPBYTE* ppBuffer, DWORD*) {
  // Answers 1 only for phase 4, with 3 in the parameter's low byte and a buffer given; the buffer
  // itself is not filled here.
  return dwPhase == 4 && (dwParameter & 0xFF) == 3 && ppBuffer != nullptr;
}

void TPagoPrinterHandlerClass::SwitchReportingOn() {
  std::string strOn = REPORTING_ON;
  DWORD cbWritten = 0;
  SendToPrinter(reinterpret_cast<LPBYTE>(strOn.data()), static_cast<DWORD>(strOn.size()), &cbWritten, SEND_RETRIES,
                SEND_PAUSE_MS, nullptr);
  // The flag is cleared only when a whole record is read or parsed.
  m_bReportingUnconfirmed = true;
}

bool TPagoPrinterHandlerClass::AbandonExchanges() {
  // A printer switched off, or out of reach, when the job switched its reports on never heard it
  // and reports nothing once it is back: the next poll asks again, as on a freshly opened port.
  if (m_bReportingUnconfirmed) m_bReportingRequest = 1;
  return TPortHandlerClass::AbandonExchanges();
}

bool TPagoPrinterHandlerClass::ReadStatusRecord(HANDLE hPort, char (&szRecord)[RECORD_LENGTH + 1]) {
  // Unsigned tick subtraction stays right across the counter's wrap.
  if (m_dwActivity == ACTIVITY_QUERYING && m_pSystem->GetTickCount() - m_dwReportingTick > REPORTING_RENEWAL_MS)
    m_bReportingRequest = 1;
  if (m_bReportingRequest) {
    SwitchReportingOn();
    m_bReportingRequest = 0;
    m_dwReportingTick = m_pSystem->GetTickCount();
  }
  m_pSystem->Sleep(READ_PAUSE_MS);

  // The printer reports on its own, so the port may hold several records, or the end of one: the
  // last whole record among all bytes of this call is the current state.
  BYTE abBuffer[READ_BUFFER_SIZE];
  DWORD cbHeld = 0;
  const DWORD dwStart = m_pSystem->GetTickCount();
  for (;;) {
    if (cbHeld == READ_BUFFER_SIZE) {
      // Full without a whole record: only a record's beginning is worth keeping.
      memmove(abBuffer, abBuffer + cbHeld - (RECORD_LENGTH - 1), RECORD_LENGTH - 1);
      cbHeld = RECORD_LENGTH - 1;
    }
    DWORD cbRead = 0;
    // A failed read counts as no bytes, so the loop waits out its time limit.
    if (!m_pSystem->ReadPort(hPort, abBuffer + cbHeld, READ_BUFFER_SIZE - cbHeld, &cbRead)) cbRead = 0;
    cbRead = std::min(cbRead, READ_BUFFER_SIZE - cbHeld);
    if (cbRead != 0) LogDataFromPrinter(abBuffer + cbHeld, cbRead);
    cbHeld += cbRead;
    if (cbRead != 0 && cbHeld >= RECORD_LENGTH) {
      const std::string_view held(reinterpret_cast<const char*>(abBuffer), cbHeld);
      // The newest "STA" that still has RECORD_LENGTH bytes after it wins; a later, partial record
      // among the held bytes is not used.
      const size_t nFound = held.rfind(std::string_view(RECORD_START, 3), cbHeld - RECORD_LENGTH);
      if (nFound != std::string_view::npos) {
        memcpy(szRecord, abBuffer + nFound, RECORD_LENGTH);
        szRecord[RECORD_LENGTH] = '\0';
        m_bReportingUnconfirmed = false;
        if (IsLoggingEnabled()) {
          Log("Status received:");
          Log((std::string(" = ") + szRecord).c_str());
        }
        return true;
      }
    }
    // The limit is checked after each read, so a slow read can make the call run past 250 ms.
    if (m_pSystem->GetTickCount() - dwStart >= READ_LIMIT_MS) break;
    m_pSystem->Sleep(READ_PAUSE_MS);
  }
  SetLastError(ERROR_READ_FAULT);
  return false;
}

DWORD TPagoPrinterHandlerClass::DecodeStatus(LONG& nStatus, TPrinterStatus* pStatus) {
  // A port that is not bidirectional gets the fixed code without any read.
  if (!IsBiDirPort(m_strPortName.c_str(), 0xFFFFFFFF)) {
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    if (pStatus) pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    return 1;
  }
  char szRecord[RECORD_LENGTH + 1] = {};
  nStatus = m_nLastStatus;
  if (!ReadStatusRecord(m_hPort, szRecord)) {
    Log("No status recieved from printer ");
  } else if (!IsRecord(szRecord, RECORD_LENGTH)) {
    LogValue("Status (still last available): ", m_nLastStatus);
  } else {
    nStatus = PolledStatus(szRecord);
    // Even -1 is stored as the last status.
    if (nStatus == -1) Log("Status NOT CORRECT!");
    Log(szRecord[LETTER_OFFSET] == 'E' ? "Status error acknowledged " : "Status acknowledged ");
    LogValue("Status: ", nStatus);
    m_nLastStatus = nStatus;
  }
  // The native code keeps the low 16 bits: 32765 stays 32765, and -1 stays -1 as a SHORT.
  if (pStatus) pStatus->anNativeCodes[0] = static_cast<SHORT>(nStatus & 0xFFFF);
  return 1;
}

DWORD TPagoPrinterHandlerClass::ParseStatusBlock(LPBYTE pReply, DWORD cbReply, TPrinterStatus* pStatus) {
  LONG nStatus = -1;
  if (GetId() == BIDI_PAGO) {
    const char* pRecord = reinterpret_cast<const char*>(pReply);
    if (pRecord && IsRecord(pRecord, cbReply)) {
      m_bReportingUnconfirmed = false;
      nStatus = JobStatus(pRecord);
      Log(pRecord[LETTER_OFFSET] == 'E' ? "Status error acknowledged " : "Status acknowledged ");
      LogValue("Status: ", nStatus);
      m_nLastStatus = nStatus;
    } else {
      nStatus = m_nLastStatus;
      LogValue("Status (still last available): ", nStatus);
    }
  }
  pStatus->nStatusCode = nStatus;
  pStatus->anNativeCodes[0] = static_cast<SHORT>(nStatus);
  return 1;
}

DWORD TPagoPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                     DWORD) {
  // For any other type the status word is all ones, and 0 is returned.
  if (dwBiDirType != BIDI_PAGO) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  LONG nStatus = 0;
  DecodeStatus(nStatus, pStatus);
  // The block answers the status application, so its code carries the printer's status.
  pStatus->nStatusCode = nStatus;
  *pStatusWord = static_cast<DWORD>(nStatus);
  return 1;
}

DWORD TPagoPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                              BYTE nMode, DWORD* pdwResult) {
  *pdwResult = 1;
  // Modes 3 and 4 return 0 at once, with pdwResult already 1 and no status read.
  if (nMode == 3 || nMode == 4) return 0;
  // Mode 1 switches reporting on even when the type is not Pago.
  if (nMode == 1) SwitchReportingOn();
  if (dwBiDirType != BIDI_PAGO) return 1;
  LONG nStatus = 0;
  DecodeStatus(nStatus, pStatus);
  const bool bAborting = IsAbortingStatus(nStatus);
  if (bAborting) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  pStatus->nStatusCode = nStatus;
  // Without job tracking the result stays 1, so an aborting status marks the activity but does not
  // hold the job.
  if (m_nJobTracking != 0) *pdwResult = bAborting ? 0 : 1;
  return 1;
}
