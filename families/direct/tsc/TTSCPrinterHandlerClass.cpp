#include "TTSCPrinterHandlerClass.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace {

const BYTE STATUS_QUERY[] = {0x1B, '!', '?'};
constexpr DWORD STATUS_REPLY_LENGTH = 1;
constexpr LONG STATUS_NO_BIDI_PORT = -10;
constexpr LONG STATUS_UNKNOWN_BIT = 100;

enum class EVerdict { Abort, Wait, GoOn };

struct TStatusBit {
  BYTE nMask;
  SHORT nNumber;
  const wchar_t* pszText;
  const wchar_t* pszPrefix;  // the job text's kind prefix when this row matches first
  EVerdict eVerdict;
};

// Searched in order: the first matching row gives the prefix, the status code and the verdict.
// Bit 0x40 has no row, and the last row never matches.
const TStatusBit STATUS_BITS[] = {
    {0x01, 1, L"Head opened", L"Error - ", EVerdict::Abort},
    {0x02, 2, L"Paper jam", L"Error - ", EVerdict::Abort},
    {0x04, 4, L"Out of paper", L"Error - ", EVerdict::Abort},
    {0x08, 8, L"Out of ribbon", L"Error - ", EVerdict::Abort},
    {0x80, 128, L"Other error", L"Error - ", EVerdict::Abort},
    {0x10, 16, L"Paused", L"Warning - ", EVerdict::Wait},
    {0x20, -3, L"", L"Printing", EVerdict::GoOn},
    {0x00, 0, L"", L"Printing", EVerdict::GoOn},
};

}  // namespace

bool IsComUsbLanPort(LPCWSTR pPortName) {
  if (!pPortName) return false;
  for (const wchar_t* pszKind : {L"COM", L"USB", L"LAN"})
    if (wcsncmp(pPortName, pszKind, 3) == 0) return true;
  return false;
}

bool IsComUsbLanLptPort(LPCWSTR pPortName, DWORD dwBiDirType) {
  constexpr DWORD CAB_APL = 11;
  if (GetPortType(pPortName) == PORT_TYPE_COM) return true;
  if (dwBiDirType == CAB_APL) return false;
  return IsComUsbLanPort(pPortName) || GetPortType(pPortName) == PORT_TYPE_LPT;
}

BOOL TTSCPrinterHandlerClass::StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) {
  m_PrinterStatus.nStatusCode = 0;
  m_PrinterStatus.anNativeCodes[0] = 0;
  Communicator();
  return TPortHandlerClass::StartDocument(pPrinterName, dwJobId, dwLevel, pDocInfo);
}

BOOL TTSCPrinterHandlerClass::EndDocument() {
  // A query still pending from this job must not answer the next one.
  if (m_pPortCommunicator && m_pPortCommunicator->Reader().IsArmed() && m_pPortCommunicator->Writer().IsPending())
    m_pPortCommunicator->Reset();
  return TPortHandlerClass::EndDocument();
}

DWORD TTSCPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE,
                                             DWORD* pdwResult) {
  return PollStatus(pStatus, pdwActivity, pdwResult);
}

DWORD TTSCPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) { return IsComUsbLanPort(pPortName); }

DWORD TTSCPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 1;
}

DWORD TTSCPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD, DWORD) {
  DWORD dwActivity = 0, dwResult = 0;
  const DWORD dwPoll = PollStatus(pStatus, &dwActivity, &dwResult);
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwPoll;
}

CPortCommunicator& TTSCPrinterHandlerClass::Communicator() {
  if (!m_pPortCommunicator) m_pPortCommunicator = std::make_unique<CPortCommunicator>(m_pSystem.get(), m_hPort, this);
  return *m_pPortCommunicator;
}

DWORD TTSCPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD* pdwResult) {
  if (!IsBiDirPort(m_strPortName.c_str(), 0xFFFFFFFF)) {
    pStatus->nStatusCode = STATUS_NO_BIDI_PORT;
    pStatus->anNativeCodes[0] = STATUS_NO_BIDI_PORT;
    *pdwResult = 1;
    return 0;
  }
  CPortCommunicator& communicator = Communicator();
  communicator.Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    communicator.Reset();  // a half-dropped exchange must not make the writer refuse the query
    communicator.Writer().Init(STATUS_QUERY, sizeof(STATUS_QUERY));
    communicator.Reader().SetResponseMarkers(nullptr, STATUS_REPLY_LENGTH, nullptr, 0, FRAME_BYTE_COUNT);
  }
  const DWORD dwOutcome = communicator.SendRead();
  *pdwResult = 0;
  switch (dwOutcome) {
    case COMM_IN_PROGRESS:
      SetJobStatusText(L"Status detection in progress.");
      return 1;
    case COMM_SEND_FAILED:
      SetLastError(ERROR_WRITE_FAULT);
      SetJobStatusText(L"Error - Not Accessible.");
      return 0;
    case COMM_READ_FAILED:
      SetLastError(ERROR_READ_FAULT);
      SetJobStatusText(L"Error - Not Accessible");
      return 0;
    case COMM_COMPLETE:
      break;
    default:
      return 0;
  }
  const std::string strFrame = communicator.GetResponse(true);
  if (strFrame.empty()) return 0;
  // A leftover of an earlier poll may come first: the byte that answers this query is the last.
  DecodeStatusByte(static_cast<BYTE>(strFrame.back()), pStatus, pdwActivity, pdwResult);
  return 0;
}

void TTSCPrinterHandlerClass::DecodeStatusByte(BYTE nStatus, TPrinterStatus* pStatus, DWORD* pdwActivity,
                                               DWORD* pdwResult) {
  if (nStatus == 0) {
    pStatus->nStatusCode = 0;
    SetJobStatusText(L"Printing");
    *pdwResult = 1;
    return;
  }
  std::wstring strText;
  const TStatusBit* pFirst = nullptr;
  DWORD nCodes = 0;
  for (const TStatusBit& row : STATUS_BITS) {
    if ((row.nMask & nStatus) == 0) continue;
    if (!pFirst) {
      pFirst = &row;
      strText = row.pszPrefix;
      pStatus->nStatusCode = row.nNumber;
    } else {
      strText += L", ";
    }
    strText += row.pszText;
    if (nCodes < std::size(pStatus->anNativeCodes)) pStatus->anNativeCodes[nCodes++] = row.nNumber;
  }
  if (!pFirst) {
    pStatus->nStatusCode = STATUS_UNKNOWN_BIT;
    pStatus->anNativeCodes[0] = STATUS_UNKNOWN_BIT;
    SetJobStatusText((L"Error - Unknown error: " + std::to_wstring(nStatus)).c_str());
    *pdwActivity = ACTIVITY_PRINTER_ERROR;
    *pdwResult = 0;
    return;
  }
  SetJobStatusText(strText.c_str());
  switch (pFirst->eVerdict) {
    case EVerdict::Abort:
      *pdwActivity = ACTIVITY_PRINTER_ERROR;
      *pdwResult = 0;
      break;
    case EVerdict::Wait:
      *pdwResult = 0;
      break;
    case EVerdict::GoOn:
      *pdwResult = 1;
      break;
  }
}
