#include "TTSCPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "StatusBitDecoder.h"

#include <cwchar>
#include <string>

namespace {

const char STATUS_QUERY[] = {ESC, '!', '?'};
constexpr DWORD STATUS_REPLY_LENGTH = 1;
constexpr LONG STATUS_UNKNOWN_BIT = 100;

enum class EVerdict { Abort, Wait, GoOn };

struct TStatusRow {
  BYTE nMask;
  TStatusBit bit;
  const wchar_t* pszPrefix;  // the job text's kind prefix when this row matches first
  EVerdict eVerdict;
};

// Searched in order: the first matching row gives the prefix, the status code and the verdict.
// Bit 0x40 has no row, and the last row never matches.
const TStatusRow STATUS_ROWS[] = {
    {0x01, {1, L"Head opened"}, L"Error - ", EVerdict::Abort},
    {0x02, {2, L"Paper jam"}, L"Error - ", EVerdict::Abort},
    {0x04, {4, L"Out of paper"}, L"Error - ", EVerdict::Abort},
    {0x08, {8, L"Out of ribbon"}, L"Error - ", EVerdict::Abort},
    {0x80, {128, L"Other error"}, L"Error - ", EVerdict::Abort},
    {0x10, {16, L"Paused"}, L"Warning - ", EVerdict::Wait},
    {0x20, {-3, L""}, L"Printing", EVerdict::GoOn},
    {0x00, {0, L""}, L"Printing", EVerdict::GoOn},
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

DWORD TTSCPrinterHandlerClass::OnStartDocument() {
  // The stored status stays as the printer last gave it: a "ready" written here would outlast a
  // job whose checks the printer never answered.
  Communicator();
  return TDirectQueryHandlerClass::OnStartDocument();
}

DWORD TTSCPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) { return IsComUsbLanPort(pPortName); }

void TTSCPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_QUERY, sizeof(STATUS_QUERY));
  communicator.Reader().SetResponseMarkers(nullptr, STATUS_REPLY_LENGTH, nullptr, 0, FRAME_BYTE_COUNT);
}

DWORD TTSCPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  if (!IsBiDirPort(m_strPortName.c_str(), 0xFFFFFFFF)) {
    pStatus->nStatusCode = STATUS_CODE_NOT_BIDIRECTIONAL;
    pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    dwDone = 1;
    return 0;
  }
  Communicator().Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  std::string strFrame;
  const EExchangeStep eStep = StepExchange(pStatus, strFrame);
  dwDone = 0;
  if (eStep == EExchangeStep::Waiting) return 1;
  if (eStep != EExchangeStep::Reply || strFrame.empty()) return 0;
  // A leftover of an earlier poll may come first: the byte that answers this query is the last.
  DecodeStatusByte(static_cast<BYTE>(strFrame.back()), pStatus, pdwActivity, dwDone);
  return 0;
}

void TTSCPrinterHandlerClass::DecodeStatusByte(BYTE nStatus, TPrinterStatus* pStatus, DWORD* pdwActivity,
                                               DWORD& dwDone) {
  CStatusBitDecoder decoder(*pStatus);
  if (nStatus == 0) {
    SetJobStatusText(L"Printing");
    dwDone = 1;
    return;
  }
  const TStatusRow* pFirst = nullptr;
  for (const TStatusRow& row : STATUS_ROWS) {
    if ((row.nMask & nStatus) == 0) continue;
    if (!pFirst) pFirst = &row;
    decoder.Take(row.bit, row.pszPrefix);
  }
  auto stop = [&] {
    if (pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
    dwDone = 0;
  };
  if (!pFirst) {
    pStatus->nStatusCode = STATUS_UNKNOWN_BIT;
    pStatus->anNativeCodes[0] = STATUS_UNKNOWN_BIT;
    SetJobStatusText((L"Error - Unknown error: " + std::to_wstring(nStatus)).c_str());
    stop();
    return;
  }
  SetJobStatusText(decoder.Text().c_str());
  switch (pFirst->eVerdict) {
    case EVerdict::Abort:
      stop();
      break;
    case EVerdict::Wait:
      dwDone = 0;
      break;
    case EVerdict::GoOn:
      dwDone = 1;
      break;
  }
}
