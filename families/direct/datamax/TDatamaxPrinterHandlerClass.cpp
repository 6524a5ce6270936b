#include "TDatamaxPrinterHandlerClass.h"

#include "CDatamaxPortReader.h"
#include "System.h"
#include "TParseHandlerDatamax.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

const BYTE STATUS_REQUEST_DMX[] = {0x01, 'A', 0x0D, 0x0A};
const BYTE STATUS_REQUEST_DMX2[] = {0x01, 'a'};
constexpr DWORD BIDI_DMX = 14;
constexpr DWORD BIDI_DMX2 = 19;
constexpr int READ_BUFFER_SIZE = 1024;
constexpr int REPLY_TIMEOUT_MS = 5000;
constexpr DWORD POLL_PAUSE_MS = 100;
constexpr LONG STATUS_NO_BIDI_PORT = -10;
constexpr size_t MIN_REPLY_LENGTH = 9;
constexpr size_t GROUP_LENGTH = 8;

// In order of precedence: the first kind among the raised flags gives the job text's prefix.
enum EKind { KIND_ERROR, KIND_WARNING, KIND_PRINTING, KIND_PLAIN };
const wchar_t* const KIND_PREFIX[] = {L"Error - ", L"Warning - ", L"Printing - ", L""};

using EVerdict = TDatamaxPrinterHandlerClass::EVerdict;

struct TFlag {
  size_t nPosition;  // in the reply, after the first group was made eight flags long
  SHORT nNumber;
  const wchar_t* pszText;
  EKind eKind;
  EVerdict eVerdict;
};

// Looked at in this order; a status number already listed is not listed again.
const TFlag FLAGS[] = {
    {10, 2, L"Printer out of media", KIND_ERROR, EVerdict::Abort},
    {1, 2, L"Printer out of media", KIND_ERROR, EVerdict::Abort},
    {12, 10, L"Print head open", KIND_ERROR, EVerdict::Abort},
    {13, 11, L"Media not detected", KIND_ERROR, EVerdict::Abort},
    {11, 9, L"Ribbon saver malfunction", KIND_ERROR, EVerdict::Abort},
    {2, 3, L"Printer out of ribbon or no ribbon installed", KIND_ERROR, EVerdict::Abort},
    {9, 8, L"Cutter jammed", KIND_ERROR, EVerdict::Abort},
    {7, 7, L"Rewinder fault", KIND_ERROR, EVerdict::Abort},
    {14, 12, L"Ribbon low", KIND_WARNING, EVerdict::GoOn},
    {3, 4, L"Printing", KIND_PLAIN, EVerdict::GoOn},
    {6, 5, L"Label not removed", KIND_WARNING, EVerdict::GoOn},
    {0, 6, L"Processing", KIND_PRINTING, EVerdict::GoOn},
    {4, 13, L"Printing", KIND_PLAIN, EVerdict::GoOn},
    {5, 1, L"Paused", KIND_PRINTING, EVerdict::Wait},
};

}  // namespace

TDatamaxPrinterHandlerClass::TDatamaxPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerDatamax>());
}

TDatamaxPrinterHandlerClass::~TDatamaxPrinterHandlerClass() = default;

DWORD TDatamaxPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 1;
}

// What the printer sends during the job is published as it is: nothing in it is decoded.
DWORD TDatamaxPrinterHandlerClass::ParseStatusBlock(LPBYTE, DWORD, TPrinterStatus*) { return 1; }

CPortCommunicator& TDatamaxPrinterHandlerClass::Communicator() {
  if (!m_pPortCommunicator)
    m_pPortCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CDatamaxPortReader(m_pSystem.get(), m_hPort, this, READ_BUFFER_SIZE), this);
  return *m_pPortCommunicator;
}

TDatamaxPrinterHandlerClass::EVerdict TDatamaxPrinterHandlerClass::ParseFlags(const std::string& strReply,
                                                                             TPrinterStatus* pStatus,
                                                                             std::wstring& strText) {
  if (strReply.size() < MIN_REPLY_LENGTH) {
    pStatus->anNativeCodes[0] = -1;
    pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
    return EVerdict::Abort;
  }
  // A first group of seven flags is made eight long, so the positions hold for both forms.
  std::string strFlags = strReply;
  if (strFlags[GROUP_LENGTH - 1] == ':' &&
      std::all_of(strFlags.begin(), strFlags.begin() + GROUP_LENGTH - 1, [](char c) { return c == 'N' || c == 'Y'; }))
    strFlags.insert(strFlags.begin(), 'N');

  std::vector<const TFlag*> vecListed;
  for (const TFlag& flag : FLAGS) {
    if (flag.nPosition >= strFlags.size() || strFlags[flag.nPosition] != 'Y') continue;
    const bool bListed = std::any_of(vecListed.begin(), vecListed.end(),
                                     [&](const TFlag* pFlag) { return pFlag->nNumber == flag.nNumber; });
    if (!bListed) vecListed.push_back(&flag);
  }
  // Every listed flag speaks in the text and the verdict; the block has room for twelve numbers.
  EKind eKind = KIND_PLAIN;
  EVerdict eVerdict = EVerdict::GoOn;
  std::wstring strMessages;
  for (size_t i = 0; i < vecListed.size(); ++i) {
    const TFlag& flag = *vecListed[i];
    if (i < std::size(pStatus->anNativeCodes)) pStatus->anNativeCodes[i] = flag.nNumber;
    eKind = std::min(eKind, flag.eKind);
    if (flag.eVerdict == EVerdict::Abort || (flag.eVerdict == EVerdict::Wait && eVerdict != EVerdict::Abort))
      eVerdict = flag.eVerdict;
    if (i > 0) strMessages += L", ";
    strMessages += flag.pszText;
  }
  strText = vecListed.empty() ? L"Printing" : KIND_PREFIX[eKind] + strMessages;
  pStatus->nStatusCode = vecListed.empty() ? 0 : vecListed.front()->nNumber;
  return eVerdict;
}

DWORD TDatamaxPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD& dwDone, DWORD dwBiDirType,
                                              DWORD* pdwActivity) {
  if (!IsBiDirPort(m_strPortName.c_str(), dwBiDirType)) {
    pStatus->nStatusCode = STATUS_NO_BIDI_PORT;
    pStatus->anNativeCodes[0] = STATUS_NO_BIDI_PORT;
    dwDone = 1;
    return 1;
  }
  CPortCommunicator& communicator = Communicator();
  m_pSystem->Sleep(POLL_PAUSE_MS);
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    communicator.Reset();  // a half-dropped exchange must not make the writer refuse the request
    if (dwBiDirType == BIDI_DMX2)
      communicator.Writer().Init(STATUS_REQUEST_DMX2, sizeof(STATUS_REQUEST_DMX2));
    else
      communicator.Writer().Init(STATUS_REQUEST_DMX, sizeof(STATUS_REQUEST_DMX));
    communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    communicator.Reader().m_nExpectedState = -1;
    communicator.Reader().m_nTimeout = REPLY_TIMEOUT_MS;
  }
  DWORD dwResult = 1;
  dwDone = 0;
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      break;
    case COMM_SEND_FAILED:
      SetLastError(ERROR_WRITE_FAULT);
      pStatus->anNativeCodes[0] = -1;
      dwResult = 0;
      break;
    case COMM_READ_FAILED:
      SetLastError(ERROR_READ_FAULT);
      pStatus->anNativeCodes[0] = -1;
      dwResult = 0;
      break;
    case COMM_COMPLETE: {
      std::wstring strText;
      const EVerdict eVerdict = ParseFlags(communicator.GetResponse(true), pStatus, strText);
      if (!pdwActivity) {
        dwDone = 1;
        break;
      }
      if (!strText.empty()) SetJobStatusText(strText.c_str());
      if (eVerdict == EVerdict::Abort) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      dwDone = eVerdict == EVerdict::GoOn;
      break;
    }
    default:
      dwResult = 0;
      break;
  }
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  return dwResult;
}

DWORD TDatamaxPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                        DWORD dwBiDirType, DWORD) {
  if (dwBiDirType != BIDI_DMX && dwBiDirType != BIDI_DMX2) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  DWORD dwPoll, dwDone = 0;
  do {
    dwPoll = PollStatus(pStatus, dwDone, dwBiDirType, nullptr);
  } while (dwPoll == 1 && dwDone == 0);
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwPoll;
}

DWORD TDatamaxPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                 BYTE nMode, DWORD* pdwResult) {
  if (nMode == 3 || nMode == 4) return 1;
  *pdwResult = 0;
  const DWORD dwPoll = PollStatus(pStatus, *pdwResult, dwBiDirType, pdwActivity);
  if (dwPoll == 0) {
    pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
    pStatus->anNativeCodes[0] = -1;
    SetJobStatusText(L"Error - Not Accessible");
    *pdwActivity = ACTIVITY_PRINTER_ERROR;
  }
  return 1;
}
