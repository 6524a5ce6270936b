/*
 * Talks to a Domino coder directly with SendToPrinter and ReadPort, bounding each routine by a
 * 5000 ms window counted from its start. Send and Read retry a failed call up to five times within
 * that window. The routines repeat their request and read until the reply holds what they need.
 * RequestStatus acts only for the DOM language: at a status marker it compares the counter read
 * into m_nQuantity with m_dwLastLabelCount, and at job information it clears the counter and
 * checks the ink status. m_nQuantity carries over between calls until AbandonExchanges resets it.
 */
#include "TDominoPrinterHandlerClass.h"

#include "BiDirType.h"
#include "StatusBlockWriter.h"
#include "System.h"
#include "StatusCheck.h"
#include "TParseHandlerDomino.h"

#include <cstring>

namespace {

// A routine gives up once this long has passed since it began; the retries inside Send and Read
// share the same window.
constexpr DWORD ROUTINE_TIME_MS = 5000;
constexpr int TRIES = 5;
constexpr DWORD RETRY_PAUSE_MS = 200;
// Set as last error whenever Send, Read or a routine runs out of tries or time.
constexpr DWORD ERROR_DOMINO_NO_ANSWER = 30;  // the last error of a routine that gave up
const BYTE STATUS_REQUEST[] = {0x0E};
const BYTE QUANTITY_REQUEST[] = {0x15};
const BYTE CLEAR_COUNTER[] = {0x11, 0x00, 0x00};
const char INK_STATUS[] = "Ink status :";
// The label's length without the string's terminator: twelve bytes.
constexpr DWORD INK_STATUS_LENGTH = sizeof(INK_STATUS) - 1;
// Shorter reads are not searched for the label at all.
constexpr DWORD MIN_STATUS_REPLY = 16;
constexpr LONG STATUS_OUT_OF_INK = 2;  // "100"

}  // namespace

TDominoPrinterHandlerClass::TDominoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  // Only the second parse handler is set; the first is cleared.
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerDomino>());
}

// Unsigned subtraction keeps the elapsed time right across a tick-counter wrap: a start of
// 0xFFFFFF00 and a current count of 0x100 give 512 ms.
bool TDominoPrinterHandlerClass::InTime(DWORD dwStart) { return m_pSystem->GetTickCount() - dwStart < ROUTINE_TIME_MS; }

bool TDominoPrinterHandlerClass::Send(const void* pData, DWORD cbData, DWORD dwStart) {
  for (int nTry = 0; nTry < TRIES && InTime(dwStart); ++nTry) {
    DWORD cbWritten = 0;
    // The first successful write ends the loop; a failed one waits 200 ms before the next try.
    if (SendToPrinter(static_cast<LPBYTE>(const_cast<void*>(pData)), cbData, &cbWritten, 10, 10, nullptr)) return true;
    m_pSystem->Sleep(RETRY_PAUSE_MS);
  }
  SetLastError(ERROR_DOMINO_NO_ANSWER);
  return false;
}

bool TDominoPrinterHandlerClass::Read(BYTE* pBuffer, DWORD cbBuffer, DWORD& cbRead, DWORD dwStart) {
  for (int nTry = 0; nTry < TRIES && InTime(dwStart); ++nTry) {
    // Each try starts from a zeroed buffer and a zero count, and the count is clamped to the
    // buffer's size.
    memset(pBuffer, 0, cbBuffer);
    cbRead = 0;
    const BOOL bRead = m_pSystem->ReadPort(m_hPort, pBuffer, cbBuffer, &cbRead);
    cbRead = std::min(cbRead, cbBuffer);
    if (bRead) return true;
    m_pSystem->Sleep(RETRY_PAUSE_MS);
  }
  cbRead = 0;
  SetLastError(ERROR_DOMINO_NO_ANSWER);
  return false;
}

bool TDominoPrinterHandlerClass::FindInkStatus(const BYTE* pReply, DWORD cbReply, LONG& nStatus) {
  if (cbReply < MIN_STATUS_REPLY) return false;
  // Only the first label found is used: if no digit follows it, the result is false even when a
  // later label would have one.
  for (DWORD p = 0; p + INK_STATUS_LENGTH <= cbReply; ++p) {
    if (memcmp(pReply + p, INK_STATUS, INK_STATUS_LENGTH) != 0) continue;
    // The digit must come before the reply's last byte.
    for (DWORD d = p + INK_STATUS_LENGTH; d + 1 < cbReply; ++d) {
      if (pReply[d] < '0' || pReply[d] > '9') continue;
      nStatus = pReply[d] - '0';
      // Example: "Ink status : 100\r" has the digit 1 followed by 00, so the status is 2; "Ink
      // status : 0\r\n" gives 0.
      if (pReply[d] == '1' && d + 2 < cbReply && pReply[d + 1] == '0' && pReply[d + 2] == '0') nStatus = STATUS_OUT_OF_INK;
      return true;
    }
    return false;
  }
  return false;
}

bool TDominoPrinterHandlerClass::TakeQuantity(const BYTE* pReply, DWORD cbReply) {
  if (cbReply < 2) return false;
  // Example: a reply ending in 2C 01 gives 0x012C, a count of 300.
  m_nQuantity = static_cast<WORD>(pReply[cbReply - 2] | (pReply[cbReply - 1] << 8));
  return true;
}

DWORD TDominoPrinterHandlerClass::GetStatusFromDomino(LONG& nStatus, TPrinterStatus* pStatus) {
  CLogScope scope(*this, "GetStatusFromDomino");
  // On a port that is not bidirectional nothing is sent; the answer is 1 and only the first status
  // number, not the code, goes into the block.
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    if (pStatus) pStatus->anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_NOT_BIDIRECTIONAL);
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    return 1;
  }
  const DWORD dwStart = m_pSystem->GetTickCount();
  // Every give-up path puts the no-answer code in nStatus and marks the block not reached; only
  // the return value differs.
  auto notReached = [&](DWORD dwAnswer) {
    nStatus = STATUS_CODE_NO_ANSWER;
    if (pStatus) WriteNotReached(*pStatus);
    return dwAnswer;
  };
  if (!Send(STATUS_REQUEST, sizeof(STATUS_REQUEST), dwStart)) return notReached(0);
  // Reads repeat until one holds the ink status; a read holding anything else is dropped.
  while (InTime(dwStart)) {
    BYTE abReply[1024];
    DWORD cbReply = 0;
    if (!Read(abReply, sizeof(abReply), cbReply, dwStart)) return notReached(0);
    if (FindInkStatus(abReply, cbReply, nStatus)) {
      if (pStatus) pStatus->nStatusCode = nStatus;
      return 1;
    }
    m_pSystem->Sleep(RETRY_PAUSE_MS);  // the status is still to come
  }
  // The window ran out with reads working but no status: the coder counts as asked (1), though not
  // reached.
  return notReached(1);
}

DWORD TDominoPrinterHandlerClass::GetQuantityFromDomino() {
  CLogScope scope(*this, "GetQuantityFromDomino");
  // A port that is not bidirectional leaves m_nQuantity as it was.
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) return 1;
  const DWORD dwStart = m_pSystem->GetTickCount();
  while (InTime(dwStart)) {
    BYTE abReply[1024];
    DWORD cbReply = 0;
    // Empties what is already waiting so the counter read next answers this request; the outcome
    // of this read is ignored.
    m_pSystem->ReadPort(m_hPort, abReply, sizeof(abReply), &cbReply);  // drops what is waiting
    if (!Send(QUANTITY_REQUEST, sizeof(QUANTITY_REQUEST), dwStart)) return 0;
    if (!Read(abReply, sizeof(abReply), cbReply, dwStart)) return 0;
    // A read of under two bytes sends the request again after a pause.
    if (TakeQuantity(abReply, cbReply)) return 1;
    m_pSystem->Sleep(RETRY_PAUSE_MS);
  }
  SetLastError(ERROR_DOMINO_NO_ANSWER);
  return 0;
}

DWORD TDominoPrinterHandlerClass::ClearCounterOnDomino() {
  CLogScope scope(*this, "ClearCounterOnDomino");
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) return 1;
  const DWORD dwStart = m_pSystem->GetTickCount();
  while (InTime(dwStart)) {
    // The clear and the counter request go out as a pair each round; only a counter of 0 confirms
    // the clear, and any other value repeats both.
    if (!Send(CLEAR_COUNTER, sizeof(CLEAR_COUNTER), dwStart)) return 0;
    if (!Send(QUANTITY_REQUEST, sizeof(QUANTITY_REQUEST), dwStart)) return 0;
    BYTE abReply[32];
    DWORD cbReply = 0;
    if (!Read(abReply, sizeof(abReply), cbReply, dwStart)) return 0;
    if (TakeQuantity(abReply, cbReply) && m_nQuantity == 0) return 1;
    m_pSystem->Sleep(RETRY_PAUSE_MS);
  }
  SetLastError(ERROR_DOMINO_NO_ANSWER);
  return 0;
}

DWORD TDominoPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                BYTE nMode, DWORD* pdwResult) {
  // Defaults to letting the job go on, which is all that other languages and modes get.
  if (pdwResult) *pdwResult = 1;
  if (dwBiDirType != BIDIR_TYPE_DOM) return 1;
  LONG nStatus = 0;
  if (nMode == STATUS_MODE_STATUS_MARKER) {
    // The section's labels must have been printed before the job goes on.
    GetQuantityFromDomino();
    // The routines' return values are ignored, so a failed counter read leaves the last
    // m_nQuantity in place. Example: 48 against a last label count of 50 gives 0 and the job
    // waits; 50 or more gives 1.
    if (pdwResult) *pdwResult = m_nQuantity >= m_dwLastLabelCount ? 1 : 0;
    GetStatusFromDomino(nStatus, pStatus);
  } else if (nMode == STATUS_MODE_JOB_INFORMATION) {
    ClearCounterOnDomino();
    GetStatusFromDomino(nStatus, pStatus);
    // Only out of ink stops the job; other statuses are just reported.
    if (nStatus == STATUS_OUT_OF_INK && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  } else {
    return 1;
  }
  // The block's code becomes the coder status, which is the no-answer code when the coder was not
  // reached.
  if (pStatus) pStatus->nStatusCode = nStatus;
  return 1;
}

bool TDominoPrinterHandlerClass::AbandonExchanges() {
  // A coder that does not answer in the next job must hold it at the status marker as on a freshly
  // opened port, not let it go on for labels an earlier job counted.
  m_nQuantity = 0;
  return TPortHandlerClass::AbandonExchanges();
}

DWORD TDominoPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                       DWORD) {
  LogValue("m_dwBiDirType", static_cast<int>(GetId()));
  LogValue("dwBiDirType", static_cast<int>(dwBiDirType));
  // Other languages get the no-answer status word and 0.
  if (dwBiDirType != BIDIR_TYPE_DOM) {
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  }
  LONG nStatus = static_cast<LONG>(*pStatusWord);
  // The answer is GetStatusFromDomino's, and the status word carries the status it found.
  const DWORD dwAnswer = GetStatusFromDomino(nStatus, pStatus);
  *pStatusWord = static_cast<DWORD>(nStatus);
  return dwAnswer;
}
