/*
 * Reads the status of Imaje coders by asking each flag group of the language in turn and turning
 * the raised flags into one status code. PollStatus calls ReadStatus, which calls QueryFlags once
 * per group, and the first failed group ends the read. QueryFlags stores its request in
 * m_strRequest before it steps the exchange, and StartExchange sends that text. The replies are
 * framed by CImajePortReader. FindImajeFlagField then cuts the eight flag digits out of the reply.
 * IsImajeErrorFlag decides whether the resulting code raises ACTIVITY_PRINTER_ERROR, and
 * RequestStatus and GetStatusFromPrinter route the core's queries into this path.
 */
#include "TImajePrinterHandlerClass.h"

#include "BiDirType.h"
#include "AsciiControl.h"
#include "CImajePortReader.h"
#include "System.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD FIELD_SIZE = 8;
// An acknowledgement costs one try and any other round costs two, so there are at most five full
// rounds, or ten acknowledgements.
constexpr int MAX_TRIES = 10;
constexpr DWORD QUERY_TIME_LIMIT_MS = 5000;
// Caps the raised flags collected across all groups; only the first of them becomes the status.
constexpr size_t MAX_RAISED_FLAGS = 20;

// The groups each language asks, in order.
std::vector<DWORD> Groups(DWORD dwBiDirType) {
  // The codes of group g run from 8g to 8g+7 (see ReadStatus): groups 1, 2 and 4 give 8 to 39, and
  // groups 16 and 17 give 128 to 143.
  return dwBiDirType == BIDIR_TYPE_IMJ ? std::vector<DWORD>{1, 2, 4} : std::vector<DWORD>{16, 17};
}

bool IsImaje(DWORD dwBiDirType) { return dwBiDirType == BIDIR_TYPE_IMJ || dwBiDirType == BIDIR_TYPE_IMJ2X; }

}  // namespace

// Scans for the first run of digits to reach eight characters and keeps only its first eight.
// Example: "S1 01000010\r\n" has a one-digit run that never grows to eight, then at index 10 the
// run starting at 3 reaches eight, so the record becomes "01000010".
void FindImajeFlagField(BYTE (&abRecord)[100]) {
  // The record's last byte always stays 0, so it is read as text of at most 99 characters.
  const size_t nLength = strnlen(reinterpret_cast<const char*>(abRecord), sizeof(abRecord) - 1);
  size_t nStart = 0;
  for (size_t i = 0; i < nLength; ++i) {
    if (!isdigit(abRecord[i])) {
      nStart = i + 1;
    } else if (i + 1 - nStart == FIELD_SIZE) {
      memmove(abRecord, abRecord + nStart, FIELD_SIZE);
      // Zeroing from index 8 onward leaves exactly eight characters, which is what ReadStatus
      // checks.
      memset(abRecord + FIELD_SIZE, 0, sizeof(abRecord) - FIELD_SIZE);
      return;
    }
  }
}

bool IsImajeErrorFlag(DWORD dwCode) {
  static constexpr DWORD ERROR_FLAGS[] = {11, 12, 15, 129, 131, 132, 133, 135};
  return std::find(std::begin(ERROR_FLAGS), std::end(ERROR_FLAGS), dwCode) != std::end(ERROR_FLAGS);
}

TImajePrinterHandlerClass::TImajePrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {}

CPortReader* TImajePrinterHandlerClass::CreatePortReader() {
  return new CImajePortReader(m_pSystem.get(), m_hPort, this);
}

void TImajePrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(m_strRequest.data(), static_cast<DWORD>(m_strRequest.size()));
  // FRAME_CUSTOM leaves the decision on a complete reply to CImajePortReader::CustomCheckFunction.
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nTimeout = QUERY_TIME_LIMIT_MS;
}

bool TImajePrinterHandlerClass::QueryFlags(DWORD dwGroup, BYTE (&abRecord)[100]) {
  const DWORD dwStart = m_pSystem->GetTickCount();
  // The DWORD subtraction stays correct when the tick count wraps.
  auto inTime = [&] { return m_pSystem->GetTickCount() - dwStart < QUERY_TIME_LIMIT_MS; };
  memset(abRecord, 0, sizeof(abRecord));
  // Group 16, for example, gives "!S16\r\n".
  m_strRequest = "!S" + std::to_string(dwGroup) + "\r\n";
  CPortCommunicator& communicator = Communicator();
  const size_t cbMaxReply = sizeof(abRecord) - 1;  // the record stays zero-terminated
  bool bLongReply = false, bReadOk = false;
  size_t cbRead = 0;
  // The loop ends on a reply longer than eight characters, after ten tries, or after five seconds.
  // A reply of exactly eight characters does not end it.
  for (int nTries = 0; !bLongReply && nTries < MAX_TRIES && inTime();) {
    communicator.Reset();  // every round asks again
    std::string strReply;
    EExchangeStep eStep;
    do {
      eStep = StepExchange(nullptr, strReply, EStepReport::Quiet);
    } while (eStep == EExchangeStep::Waiting && communicator.Writer().GetWritten() < m_strRequest.size() && inTime());
    if (eStep == EExchangeStep::Waiting) strReply = communicator.GetResponse(false);  // what came in the read pass
    bReadOk = eStep != EExchangeStep::Failed;
    // The reply is capped at 99 bytes, so byte 99 of the record stays zero.
    cbRead = bReadOk ? std::min(strReply.size(), cbMaxReply) : 0;
    // The record keeps whatever an earlier round put there.
    if (cbRead > 0 && static_cast<char>(strReply[0]) == ACK) {
      nTries += 1;  // the coder only took the request; its reply is still to come
      continue;
    }
    if (cbRead > 0) {
      memset(abRecord, 0, sizeof(abRecord));
      memcpy(abRecord, strReply.data(), cbRead);
      bLongReply = strnlen(reinterpret_cast<const char*>(abRecord), cbMaxReply) > FIELD_SIZE;
    }
    nTries += 2;
  }
  communicator.Reset();
  // bReadOk reflects only the last round, so an earlier success without a long reply does not
  // prevent the failure.
  if (!bReadOk && !bLongReply) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  // When the last round got no bytes, one direct read is tried, again bounded to 99 bytes.
  if (cbRead == 0 && !bLongReply) {
    DWORD cbLate = 0;
    if (!ReadFromPrinter(abRecord, static_cast<DWORD>(cbMaxReply), &cbLate)) {
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
  }
  FindImajeFlagField(abRecord);
  return true;
}

bool TImajePrinterHandlerClass::ReadStatus(DWORD dwBiDirType, LONG& nStatus, TPrinterStatus* pStatus) {
  // Without a bidirectional port, no group is asked and the call still succeeds with the
  // not-bidirectional code.
  if (!IsBiDirPort(m_strPortName.c_str(), dwBiDirType)) {
    if (pStatus) pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    return true;
  }
  std::vector<DWORD> vecRaised;
  for (DWORD dwGroup : Groups(dwBiDirType)) {
    BYTE abRecord[100];
    if (!QueryFlags(dwGroup, abRecord)) {
      nStatus = STATUS_CODE_NO_ANSWER;
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    // After extraction the record must hold exactly eight characters. Otherwise the result is no
    // answer, without setting a last error.
    if (strnlen(reinterpret_cast<const char*>(abRecord), sizeof(abRecord)) != FIELD_SIZE) {
      nStatus = STATUS_CODE_NO_ANSWER;
      return false;
    }
    for (DWORD j = 0; j < FIELD_SIZE && vecRaised.size() < MAX_RAISED_FLAGS; ++j)
      if (abRecord[j] == '1') vecRaised.push_back(dwGroup * 8 - j + 7);
  }
  // The first raised flag is the leftmost raised flag of the earliest group asked.
  nStatus = vecRaised.empty() ? 0 : static_cast<LONG>(vecRaised.front());
  return true;
}

DWORD TImajePrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  LONG nStatus = 0;
  // Only a failed read that reported no answer marks the block not reached. A not-bidirectional
  // port returns true and skips this.
  if (!ReadStatus(GetId(), nStatus, pStatus) && nStatus == STATUS_CODE_NO_ANSWER) WriteNotReached(*pStatus);
  // The core answers with the block's status code, so the coder's status goes there too.
  pStatus->nStatusCode = nStatus;
  if (IsImajeErrorFlag(static_cast<DWORD>(nStatus)) && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  // The poll always finishes in one call.
  dwDone = 1;
  return 0;
}

DWORD TImajePrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                      DWORD dwBiDirType, DWORD dwVersion) {
  // For a language other than the two Imaje ones, the status word becomes all ones and the result
  // is 0. Below version 2 the result is also 0, and the status word is left untouched.
  if (!IsImaje(dwBiDirType)) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  if (dwVersion < 2) return 0;
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}

DWORD TImajePrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                               BYTE nMode, DWORD*) {
  // Modes 3 and 4 return 0 without asking the coder.
  if (nMode == 3 || nMode == 4) return 0;
  if (!IsImaje(dwBiDirType)) return 1;
  // The coder's answer only stops the job data; the result word is the core's.
  DWORD dwDone = 0;
  // The poll's return value is ignored; only the block and *pdwActivity carry its outcome.
  PollStatus(pStatus, pdwActivity, dwDone);
  return 1;
}
