#include "TImajePrinterHandlerClass.h"

#include "BiDirType.h"
#include "System.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr BYTE ACK = 0x06;
constexpr DWORD FIELD_SIZE = 8;
constexpr int MAX_TRIES = 10;
constexpr DWORD QUERY_TIME_LIMIT_MS = 5000;
constexpr DWORD REPLY_WAIT_MS = 200;
constexpr size_t MAX_RAISED_FLAGS = 20;

// The groups each language asks, in order.
std::vector<DWORD> Groups(DWORD dwBiDirType) {
  return dwBiDirType == BIDIR_TYPE_IMJ ? std::vector<DWORD>{1, 2, 4} : std::vector<DWORD>{16, 17};
}

bool IsImaje(DWORD dwBiDirType) { return dwBiDirType == BIDIR_TYPE_IMJ || dwBiDirType == BIDIR_TYPE_IMJ2X; }

}  // namespace

void FindImajeFlagField(BYTE (&abRecord)[100]) {
  // The record's last byte always stays 0, so it is read as text of at most 99 characters.
  const size_t nLength = strnlen(reinterpret_cast<const char*>(abRecord), sizeof(abRecord) - 1);
  size_t nStart = 0;
  for (size_t i = 0; i < nLength; ++i) {
    if (!isdigit(abRecord[i])) {
      nStart = i + 1;
    } else if (i + 1 - nStart == FIELD_SIZE) {
      memmove(abRecord, abRecord + nStart, FIELD_SIZE);
      memset(abRecord + FIELD_SIZE, 0, sizeof(abRecord) - FIELD_SIZE);
      return;
    }
  }
}

bool IsImajeErrorFlag(DWORD dwCode) {
  static constexpr DWORD ERROR_FLAGS[] = {11, 12, 15, 129, 131, 132, 133, 135};
  return std::find(std::begin(ERROR_FLAGS), std::end(ERROR_FLAGS), dwCode) != std::end(ERROR_FLAGS);
}

bool TImajePrinterHandlerClass::QueryFlags(DWORD dwGroup, BYTE (&abRecord)[100]) {
  const DWORD dwStart = m_pSystem->GetTickCount();
  memset(abRecord, 0, sizeof(abRecord));
  std::string strRequest = "!S" + std::to_string(dwGroup) + "\r\n";
  const DWORD cbMaxReply = sizeof(abRecord) - 1;  // the record stays zero-terminated
  bool bLongReply = false, bReadOk = false;
  DWORD cbRead = 0;
  for (int nTries = 0; !bLongReply && nTries < MAX_TRIES && m_pSystem->GetTickCount() - dwStart < QUERY_TIME_LIMIT_MS;) {
    bReadOk = false;
    cbRead = 0;
    DWORD cbWritten = 0;
    if (SendToPrinter(reinterpret_cast<LPBYTE>(strRequest.data()), static_cast<DWORD>(strRequest.size()),
                      &cbWritten, 10, 10, nullptr)) {
      m_pSystem->Sleep(REPLY_WAIT_MS);
      BYTE abReply[100] = {};
      bReadOk = m_pSystem->ReadPort(m_hPort, abReply, cbMaxReply, &cbRead) != FALSE;
      cbRead = std::min(cbRead, cbMaxReply);
      if (bReadOk && cbRead > 0 && abReply[0] == ACK) {
        nTries += 1;  // the coder only took the request; its reply is still to come
        continue;
      }
      if (bReadOk && cbRead > 0) {
        LogDataFromPrinter(abReply, cbRead);
        memcpy(abRecord, abReply, sizeof(abReply));
        bLongReply = strnlen(reinterpret_cast<const char*>(abRecord), cbMaxReply) > FIELD_SIZE;
      }
    }
    nTries += 2;
  }
  if (!bReadOk && !bLongReply) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  if (cbRead == 0 && !bLongReply) {
    DWORD cbLate = 0;
    if (!ReadFromPrinter(abRecord, cbMaxReply, &cbLate)) {
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
  }
  FindImajeFlagField(abRecord);
  return true;
}

bool TImajePrinterHandlerClass::ReadStatus(DWORD dwBiDirType, LONG& nStatus, TPrinterStatus* pStatus) {
  if (!IsBiDirPort(m_strPortName.c_str(), dwBiDirType)) {
    if (pStatus) pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    return true;
  }
  std::vector<DWORD> vecRaised;
  for (DWORD dwGroup : Groups(dwBiDirType)) {
    BYTE abRecord[100];
    if (!QueryFlags(dwGroup, abRecord)) {
      nStatus = -1;
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    if (strnlen(reinterpret_cast<const char*>(abRecord), sizeof(abRecord)) != FIELD_SIZE) {
      nStatus = -1;
      return false;
    }
    for (DWORD j = 0; j < FIELD_SIZE && vecRaised.size() < MAX_RAISED_FLAGS; ++j)
      if (abRecord[j] == '1') vecRaised.push_back(dwGroup * 8 - j + 7);
  }
  nStatus = vecRaised.empty() ? 0 : static_cast<LONG>(vecRaised.front());
  return true;
}

DWORD TImajePrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                      DWORD dwBiDirType, DWORD dwVersion) {
  if (!IsImaje(dwBiDirType)) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  if (dwVersion < 2) return 0;
  LONG nStatus = 0;
  const bool bRead = ReadStatus(dwBiDirType, nStatus, pStatus);
  *pStatusWord = static_cast<DWORD>(nStatus);
  // The core answers with the block's status code, so the coder's status goes there too.
  if (pStatus) pStatus->nStatusCode = nStatus;
  return bRead;
}

DWORD TImajePrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                               BYTE nMode, DWORD*) {
  if (nMode == 3 || nMode == 4) return 0;
  if (!IsImaje(dwBiDirType)) return 1;
  LONG nStatus = 0;
  ReadStatus(dwBiDirType, nStatus, pStatus);
  if (IsImajeErrorFlag(static_cast<DWORD>(nStatus)) && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  if (pStatus) pStatus->nStatusCode = nStatus;
  return 1;
}

DWORD TImajePrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 1;
}

DWORD TImajePrinterHandlerClass::GetPacketDelay(DWORD, DWORD) { return 0; }
