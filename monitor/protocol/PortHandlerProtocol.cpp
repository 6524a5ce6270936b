// The handler's side of the status application's private protocol: a document of its own on the
// port, bytes and files passed straight to the printer, and the printer's answers read back.

#include "TPortHandlerClass.h"

#include "JSONDocument.h"
#include "Locks.h"
#include "PortContext.h"
#include "SharedMemory.h"
#include "System.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD ERROR_PORT_IDLE = ERROR_CAN_NOT_COMPLETE;  // 1003: a transfer on an idle port without a document

// The lower port's time-outs for a document of the status application, by port type. An "IP_"
// port is a network port like a "LAN" one and gets its values.
COMMTIMEOUTS DefaultDocumentTimeouts(EPortType eType) {
  switch (eType) {
    case PORT_TYPE_COM:
    case PORT_TYPE_LPT: return {0xFFFFFFFF, 50, 50, 50, 50};
    case PORT_TYPE_USB: return {1, 1, 5, 5, 2};
    case PORT_TYPE_LAN:
    case PORT_TYPE_IP: return {1500, 1500, 3000, 1500, 1500};
    default: return {0xFFFFFFFF, 100, 100, 100, 100};
  }
}

}  // namespace

DWORD TPortHandlerClassCommon::OpenDoc(LPCWSTR pValueName) {
  CCriticalSectionLock lock(m_csHandler);
  // A job, a query or another transfer holds the port, or a job waits for it: it stays theirs. The
  // document holds the port in its own opening state until the lower port has started it, so no
  // exchange goes into a document that is not open.
  if (IsJobsTurn() || !m_DocumentClaim.Take(IDLE, OPENDOC)) {
    SetLastError(ERROR_BUSY);
    return 0;
  }
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!m_pSystem->OpenPrinter(const_cast<LPWSTR>(GetPrinterName()), &hPrinter, &defaults)) {
    m_DocumentClaim.Release();
    SetLastError(ERROR_BUSY);
    return 0;
  }
  m_hPrinter = hPrinter;
  m_pPortContext->m_hJobPrinter = hPrinter;

  // The options behind a "|" in the value name are the lower port monitor's business.
  const wchar_t* pOptions = pValueName ? wcschr(pValueName, L'|') : nullptr;
  std::wstring strDocName = L"SettingsDoc" + (pOptions ? std::wstring(pOptions) : GetPortOptions());
  DOC_INFO_2W info{strDocName.data(), nullptr, const_cast<LPWSTR>(L"RAW"), 0, 0};
  BOOL bStarted = m_pSystem->StartDocPort(m_hPort, const_cast<LPWSTR>(GetPrinterName()), 0, 2,
                                          reinterpret_cast<LPBYTE>(&info));
  if (!bStarted) {
    // The lower port stays open as it is: every handler of the port, and the communicators and
    // readers they made, hold its handle.
    m_DocumentClaim.Release();
    m_pSystem->ClosePrinter(m_hPrinter);
    m_hPrinter = INVALID_HANDLE_VALUE;
    SetLastError(ERROR_BUSY);
    return 0;
  }
  CountOpenDocument(true);
  if (m_PortMonitor.pfnSetPortTimeOuts) {
    COMMTIMEOUTS timeouts = DefaultDocumentTimeouts(GetPortType(m_strPortName.c_str()));
    m_pSystem->SetPortTimeOuts(m_hPort, &timeouts);
  }
  m_DocumentClaim.MoveTo(INDOC);
  m_pPortShared->m_pDocumentHolder = this;
  return bStarted;
}

DWORD TPortHandlerClassCommon::CloseDoc() {
  CCriticalSectionLock lock(m_csHandler);
  // Only the document OpenDoc opened is ended here; a spooler job is left alone, and a document a
  // waiting job has taken the port over from is ended already.
  if (!m_DocumentClaim.IsHeld()) return 1;
  m_DocumentClaim.MoveTo(ENDDOC);
  const DWORD dwResult = EndApplicationDocument();
  m_DocumentClaim.Release();
  return dwResult;
}

DWORD TPortHandlerClassCommon::EndApplicationDocument() {
  TPortHandlerClassCommon* pHolder = this;
  m_pPortShared->m_pDocumentHolder.compare_exchange_strong(pHolder, nullptr);
  if (m_hPrinter != INVALID_HANDLE_VALUE) {
    m_pSystem->ClosePrinter(m_hPrinter);
    m_hPrinter = INVALID_HANDLE_VALUE;
  }
  CountOpenDocument(false);
  const DWORD dwResult = m_pSystem->EndDocPort(m_hPort);
  m_dwActivity = ACTIVITY_IDLE;
  return dwResult;
}

DWORD TPortHandlerClassCommon::PassThrough(LPCWSTR pText, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned,
                                           BOOL bEx, BOOL bSecure, BOOL bPort) {
  // One byte per character: the low byte of each.
  std::vector<BYTE> vecBytes;
  for (const wchar_t* p = pText; p && *p; ++p) vecBytes.push_back(static_cast<BYTE>(*p & 0xFF));
  return SendPassThrough(vecBytes.data(), static_cast<DWORD>(vecBytes.size()), pOutput, cbOutput, pcbReturned, bEx,
                         bSecure, bPort, nullptr);
}

bool TPortHandlerClassCommon::ReadWholeFile(LPCWSTR pPath, std::vector<BYTE>& vecData) {
  HANDLE hFile = m_pSystem->CreateFile(pPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD dwHigh = 0;
  const DWORD dwLow = m_pSystem->GetFileSize(hFile, &dwHigh);
  bool bRead = dwHigh == 0 && dwLow != INVALID_FILE_SIZE;
  if (bRead) {
    vecData.resize(dwLow);
    DWORD cbRead = 0;
    bRead = m_pSystem->ReadFile(hFile, vecData.data(), dwLow, &cbRead, nullptr) && cbRead == dwLow;
  }
  m_pSystem->CloseHandle(hFile);
  return bRead;
}

DWORD TPortHandlerClassCommon::SendFile(LPCWSTR pPath, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, BOOL bEx,
                                        BOOL bSecure, BOOL bPort) {
  return PassFileThrough(nullptr, pPath, pOutput, cbOutput, pcbReturned, bEx, bSecure, bPort);
}

DWORD TPortHandlerClassCommon::PassFileThrough(TSharedProgress* pProgress, LPCWSTR pPath, LPBYTE pOutput,
                                               DWORD cbOutput, LPDWORD pcbReturned, BOOL bEx, BOOL bSecure,
                                               BOOL bPort) {
  *pcbReturned = 0;
  std::vector<BYTE> vecData;
  if (!ReadWholeFile(pPath, vecData)) return 0;
  return SendPassThrough(vecData.data(), static_cast<DWORD>(vecData.size()), pOutput, cbOutput, pcbReturned, bEx,
                         bSecure, bPort, pProgress);
}

DWORD TPortHandlerClassCommon::SendPassThrough(LPBYTE pData, DWORD cbData, LPBYTE pOutput, DWORD cbOutput,
                                               LPDWORD pcbReturned, BOOL bEx, BOOL bSecure, BOOL bPort,
                                               TSharedProgress* pProgress) {
  CCriticalSectionLock lock(m_csHandler);
  *pcbReturned = 0;
  // The status application's own document, or one opened for this transfer. A spooler job's
  // document is not the application's: nothing goes into the middle of a job, and nothing starts
  // while a job waits for the port. The port is taken before a document is opened for the
  // transfer, so no other caller opens one beside it.
  const bool bInOwnDocument = m_DocumentClaim.IsHeld();
  if (!(bInOwnDocument || bPort)) {
    SetLastError(GetState() == IDLE ? ERROR_PORT_IDLE : ERROR_BUSY);
    return 0;
  }
  CPortClaim transfer(*m_pPortState, *m_pSystem);
  if (IsJobsTurn() || !transfer.Take(bInOwnDocument ? INDOC : IDLE, PASSTHROUGH)) {
    SetLastError(ERROR_BUSY);
    return 0;
  }
  bool bOpenedHere = false;
  if (!bInOwnDocument) {
    DOC_INFO_1W info{const_cast<LPWSTR>(L"SettingsDoc"), nullptr, const_cast<LPWSTR>(L"RAW")};
    if (!m_pSystem->StartDocPort(m_hPort, const_cast<LPWSTR>(GetPrinterName()), 0, 1,
                                 reinterpret_cast<LPBYTE>(&info))) {
      SetLastError(ERROR_OPEN_FAILED);
      return 0;
    }
    CountOpenDocument(true);
    bOpenedHere = true;
  }
  // Ends the transfer: the document opened for it is ended, and the port goes back to where the
  // transfer found it, whether the transfer worked or not.
  auto Finish = [&](DWORD dwResult, DWORD dwError) {
    if (bOpenedHere) {
      m_pSystem->EndDocPort(m_hPort);
      CountOpenDocument(false);
    }
    transfer.Release();
    if (dwError != 0) SetLastError(dwError);
    return dwResult;
  };

  DWORD cbWritten = 0;
  const bool bSent = SendToPrinter(pData, cbData, &cbWritten, 10, 10, pProgress);
  *pcbReturned = cbWritten;
  if (!bSent) {
    m_bSendStopped = 0;
    return Finish(0, ERROR_WRITE_FAULT);
  }
  if (bEx) {
    *pcbReturned = 0;
    BOOL bRead;
    if (bSecure) {
      bRead = ReadFromPrinter(pOutput, cbOutput, pcbReturned);
    } else {
      bRead = m_pSystem->ReadPort(m_hPort, pOutput, cbOutput, pcbReturned);
      *pcbReturned = std::min(*pcbReturned, cbOutput);
      if (bRead && *pcbReturned != 0) LogDataFromPrinter(pOutput, *pcbReturned);
    }
    if (!bRead) return Finish(0, ERROR_READ_FAULT);
  }
  return Finish(1, 0);
}

DWORD TPortHandlerClassCommon::ReadData(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned) {
  CCriticalSectionLock lock(m_csHandler);
  *pcbReturned = 0;
  // Only the application's own document is read from; a job's replies are the job's, and a job that
  // waits for the port is not kept waiting by a read.
  if (GetState() != INDOC || !m_DocumentClaim.IsHeld() || IsJobsTurn()) return 1;
  if (!m_pSystem->ReadPort(m_hPort, pOutput, cbOutput, pcbReturned)) {
    SetLastError(ERROR_READ_FAULT);
    return 0;
  }
  *pcbReturned = std::min(*pcbReturned, cbOutput);
  if (*pcbReturned != 0) LogDataFromPrinter(pOutput, *pcbReturned);
  return 1;
}

DWORD TPortHandlerClassCommon::ReadDataEx(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned) {
  CCriticalSectionLock lock(m_csHandler);
  *pcbReturned = 0;
  if (GetState() != INDOC || !m_DocumentClaim.IsHeld() || IsJobsTurn()) return 1;
  return ReadFromPrinter(pOutput, cbOutput, pcbReturned) ? 1 : 0;
}

DWORD TPortHandlerClassCommon::PreGetPrinterData(LPCWSTR, LPBYTE, DWORD, LPDWORD, LPDWORD) { return 0; }

DWORD TPortHandlerClassCommon::GetStatusJson(DWORD dwBiDirType, TPrinterStatus* pStatus, DWORD dwVersion,
                                             LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned) {
  TStatusRequest request;
  ParseGetJsonRequest(request, 0, dwVersion, pValueName);
  request.m_dwBiDirType = dwBiDirType;
  // The answer goes out as UTF-16 text with its terminating zero.
  auto Copy = [&](const std::wstring& strAnswer) {
    const DWORD cbAnswer = static_cast<DWORD>((strAnswer.size() + 1) * sizeof(wchar_t));
    *pcbReturned = cbAnswer;
    if (!pOutput || cbAnswer > cbOutput) return false;
    memcpy(pOutput, strAnswer.c_str(), cbAnswer);
    return true;
  };
  // The cached report answers this request while its cache time-out allows: it was built for an
  // equal request, and not handed out longer ago than the time-out. Under m_mtxJsonCache.
  auto CachedAnswerServes = [&] {
    const bool bExpired = m_StatusRequest.m_bAnswered &&
                          m_pSystem->GetTickCount() - m_dwAnswerTick >= m_StatusRequest.m_dwClearCacheTimeout;
    return m_bJsonAnswerValid && request == m_StatusRequest && !bExpired;
  };
  std::unique_lock<std::mutex> lock(m_mtxJsonAnswer, std::defer_lock);
  while (!lock.try_lock()) {
    {
      // Another call builds an answer: an equal request takes the cached one.
      std::lock_guard<std::mutex> cache(m_mtxJsonCache);
      if (CachedAnswerServes()) {
        Copy(m_strJsonAnswer);
        return 2;
      }
    }
    m_pSystem->Sleep(1);
  }
  // The answer is built under m_mtxJsonAnswer; what a waiting call may read changes under
  // m_mtxJsonCache too, never while the printer is asked.
  {
    std::lock_guard<std::mutex> cache(m_mtxJsonCache);
    const bool bServes = CachedAnswerServes();
    // Each request is stored, its cache time-out with it: the age of the cached report is measured
    // against the latest request's time-out, so a request with time-out 0 gets at most one answer
    // from a report built before it.
    m_StatusRequest = request;
    if (bServes) {
      if (Copy(m_strJsonAnswer)) m_StatusRequest.m_bAnswered = 1;
      return 0;
    }
    m_bJsonAnswerValid = false;
    m_strJsonAnswer.clear();
  }
  // The report is written by status queries, which hold the handler's lock: from the document
  // cleared here to its text taken below, only this request's query writes it.
  CCriticalSectionLock handlerLock(m_csHandler);
  m_pJsonDocument->Clear();
  m_bReportFromStore = false;
  TStatusRequest query = request;
  GetPrinterStatus(pStatus, dwVersion, pValueName, query);  // every way through it writes a report
  const std::wstring strReport(m_pJsonDocument->GetText(), m_pJsonDocument->GetTextLength());
  m_pJsonDocument->Clear();
  std::lock_guard<std::mutex> cache(m_mtxJsonCache);
  if (m_bReportFromStore) {
    // The port was held and the printer not asked: the report tells the stored status, once. It is
    // not kept as the printer's answer, so the next request asks the printer whatever its cache
    // time-out.
    Copy(strReport);
    return 0;
  }
  m_dwAnswerTick = m_pSystem->GetTickCount();
  m_strJsonAnswer = strReport;
  m_bJsonAnswerValid = true;
  if (Copy(m_strJsonAnswer)) m_StatusRequest.m_bAnswered = 1;
  return 0;
}
