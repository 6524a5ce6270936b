/*
 * Asks a Datamax printer for its flag reply and turns the raised 'Y' flags into status numbers, a
 * job text and a verdict on the running job. PollStatus stores the requested language in
 * m_dwRequestLanguage and then steps the base class's exchange. StartExchange reads that member to
 * pick one of the two requests and leaves framing to CDatamaxPortReader. ParseFlags is static and
 * works only on the reply and the block, so it can be called on its own. RequestStatus and
 * GetStatusFromPrinter guard the poll by mode and by language.
 */
#include "TDatamaxPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "CDatamaxPortReader.h"
#include "System.h"
#include "TParseHandlerDatamax.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Both requests are byte lists with no terminator, so sizeof gives their exact lengths: four and
// two bytes.
const char STATUS_REQUEST_DMX[] = {SOH, 'A', '\r', '\n'};
const char STATUS_REQUEST_DMX2[] = {SOH, 'a'};
// StartExchange sends the second request only for 19; any other value, 14 included, gets the
// first.
constexpr DWORD BIDI_DMX = 14;
constexpr DWORD BIDI_DMX2 = 19;
constexpr int REPLY_TIMEOUT_MS = 5000;
constexpr DWORD POLL_PAUSE_MS = 100;
// A reply shorter than this counts as no answer: the block says not reached and the verdict is
// Abort.
constexpr size_t MIN_REPLY_LENGTH = 9;
// In the seven-flag form index 7 holds the colon, which is how ParseFlags detects that form.
constexpr size_t GROUP_LENGTH = 8;

// In order of precedence: the first kind among the raised flags gives the job text's prefix.
enum EKind { KIND_ERROR, KIND_WARNING, KIND_PRINTING, KIND_PLAIN };
// Indexed by EKind, so its order must match the enum's.
const wchar_t* const KIND_PREFIX[] = {L"Error - ", L"Warning - ", L"Printing - ", L""};

using EVerdict = TDatamaxPrinterHandlerClass::EVerdict;

// One table entry: the reply index whose 'Y' raises this status number, text, kind and verdict.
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

// The status query waits until the exchange is done, and the job stream is scanned by the Datamax
// parse handler.
TDatamaxPrinterHandlerClass::TDatamaxPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {
  SetParseHandler(std::make_unique<TParseHandlerDatamax>());
}

TDatamaxPrinterHandlerClass::~TDatamaxPrinterHandlerClass() = default;

// What the printer sends during the job is published as it is: nothing in it is decoded.
DWORD TDatamaxPrinterHandlerClass::ParseStatusBlock(LPBYTE, DWORD, TPrinterStatus*) { return 1; }

CPortReader* TDatamaxPrinterHandlerClass::CreatePortReader() {
  return new CDatamaxPortReader(m_pSystem.get(), m_hPort, this);
}

void TDatamaxPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  if (m_dwRequestLanguage == BIDI_DMX2)
    communicator.Writer().Init(STATUS_REQUEST_DMX2, sizeof(STATUS_REQUEST_DMX2));
  else
    communicator.Writer().Init(STATUS_REQUEST_DMX, sizeof(STATUS_REQUEST_DMX));
  // With custom framing, CDatamaxPortReader::CustomCheckFunction decides when a reply is whole; no
  // start or end markers are given.
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  // The reader gets -1 as its expected state and waits up to 5000 ms for the reply.
  communicator.Reader().m_nExpectedState = -1;
  communicator.Reader().m_nTimeout = REPLY_TIMEOUT_MS;
}

TDatamaxPrinterHandlerClass::EVerdict TDatamaxPrinterHandlerClass::ParseFlags(const std::string& strReply,
                                                                             TPrinterStatus* pStatus,
                                                                             std::wstring& strText) {
  // No text is set on this path, so PollStatus writes no job text, yet the Abort still stops the
  // job.
  if (strReply.size() < MIN_REPLY_LENGTH) {
    WriteNotReached(*pStatus);
    return EVerdict::Abort;
  }
  // A first group of seven flags is made eight long, so the positions hold for both forms.
  std::string strFlags = strReply;
  // Example: "YNNNNNN:NNNNNNN\r" has ':' at index 7 and seven flags before it, so it becomes
  // "NYNNNNNN:..." and the 'Y' lands on index 1, "Printer out of media". An eight-flag group has a
  // flag at index 7 and is left as it is.
  if (strFlags[GROUP_LENGTH - 1] == ':' &&
      std::all_of(strFlags.begin(), strFlags.begin() + GROUP_LENGTH - 1, [](char c) { return c == 'N' || c == 'Y'; }))
    strFlags.insert(strFlags.begin(), 'N');

  std::vector<const TFlag*> vecListed;
  for (const TFlag& flag : FLAGS) {
    // Indexes past the end are skipped, so a short reply just raises fewer flags; index 8, the
    // colon, is in no entry.
    if (flag.nPosition >= strFlags.size() || strFlags[flag.nPosition] != 'Y') continue;
    // Entries sharing a number keep only the first in table order: indexes 10 and 1 both give
    // number 2, and it is listed once.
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
    // Numbers beyond the block's slots are dropped, yet their flags still join the text and the
    // verdict.
    if (i < std::size(pStatus->anNativeCodes)) pStatus->anNativeCodes[i] = flag.nNumber;
    // The enum order is the precedence, so the smallest kind seen wins.
    eKind = std::min(eKind, flag.eKind);
    // Abort outranks Wait, which outranks GoOn, whatever the table order: Paused together with
    // Print head open gives Abort.
    if (flag.eVerdict == EVerdict::Abort || (flag.eVerdict == EVerdict::Wait && eVerdict != EVerdict::Abort))
      eVerdict = flag.eVerdict;
    if (i > 0) strMessages += L", ";
    strMessages += flag.pszText;
  }
  // Example: flags at 12 and 14 have kinds Error and Warning, so the text is "Error - Print head
  // open, Ribbon low". With no raised flag the text is "Printing" and the code is 0.
  strText = vecListed.empty() ? L"Printing" : KIND_PREFIX[eKind] + strMessages;
  // The code follows table order, not reply order: with indexes 0 and 12 raised it is 10 (Print
  // head open), not 6.
  pStatus->nStatusCode = vecListed.empty() ? 0 : vecListed.front()->nNumber;
  return eVerdict;
}

// Polls for the language the handler was made for, as GetId gives it.
DWORD TDatamaxPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  return PollStatus(pStatus, dwDone, GetId(), pdwActivity);
}

DWORD TDatamaxPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD& dwDone, DWORD dwBiDirType,
                                              DWORD* pdwActivity) {
  // A port that is not bidirectional ends the poll at once: the code and the first status number
  // say so, and dwDone is 1.
  if (!IsBiDirPort(m_strPortName.c_str(), dwBiDirType)) {
    pStatus->nStatusCode = pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    dwDone = 1;
    return 1;
  }
  Communicator();
  m_pSystem->Sleep(POLL_PAUSE_MS);
  // Set before the step so that StartExchange picks this language's request.
  m_dwRequestLanguage = dwBiDirType;
  DWORD dwResult = 1;
  dwDone = 0;
  std::string strFrame;
  switch (StepExchange(pStatus, strFrame, EStepReport::BlockOnly)) {
    case EExchangeStep::Waiting:
      // Nothing is known of the printer yet: the block's code stays "awaited", never a "ready"
      // taken from an empty first status number.
      return dwResult;
    case EExchangeStep::Failed:
      // A failed exchange returns 0 with dwDone 0; the block's code is still copied from its first
      // status number below.
      dwResult = 0;
      break;
    case EExchangeStep::Reply: {
      std::wstring strText;
      const EVerdict eVerdict = ParseFlags(strFrame, pStatus, strText);
      // Without the job's state word, any reply finishes the poll whatever its verdict.
      if (!pdwActivity) {
        dwDone = 1;
        break;
      }
      if (!strText.empty()) SetJobStatusText(strText.c_str());
      if (eVerdict == EVerdict::Abort) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      // Wait (from Paused) leaves dwDone 0, so the job is held and polled again; Abort also leaves
      // it 0 and marks a printer error.
      dwDone = eVerdict == EVerdict::GoOn;
      break;
    }
  }
  // The block's code is its first status number.
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  return dwResult;
}

DWORD TDatamaxPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                        DWORD dwBiDirType, DWORD dwVersion) {
  // Other languages are refused with an all-ones status word and 0.
  if (dwBiDirType != BIDI_DMX && dwBiDirType != BIDI_DMX2) {
    *pStatusWord = static_cast<DWORD>(-1);
    return 0;
  }
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}

DWORD TDatamaxPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                 BYTE nMode, DWORD* pdwResult) {
  // Modes 3 and 4 return without asking the printer and leave *pdwResult as the caller set it.
  if (nMode == 3 || nMode == 4) return 1;
  *pdwResult = 0;
  const DWORD dwPoll = PollStatus(pStatus, *pdwResult, dwBiDirType, pdwActivity);
  // A failed poll is reported as a printer that was not reached, with the error activity, yet the
  // method still returns 1.
  if (dwPoll == 0) {
    WriteNotReached(*pStatus);
    SetJobStatusText(NOT_ACCESSIBLE_TEXT);
    *pdwActivity = ACTIVITY_PRINTER_ERROR;
  }
  return 1;
}
