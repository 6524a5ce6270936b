/*
 * Asks a Tiflex station for its status over a LAN port and turns the XML reply into the status
 * block. StartExchange sends the request and frames the reply by the Root start and end tags.
 * PollStatus steps that exchange and hands a whole frame to ParseDocument, which maps each item id
 * to its row in ITEMS. Error and warning numbers fill the code slots in document order, then info
 * numbers follow, while the two ink-level items write their desc value into their own level slots.
 * The first code becomes the block's status code, and an error number also becomes the job's text.
 */
#include "TTiflexPrinterHandlerClass.h"

#include "BiDirType.h"
#include "StatusCheck.h"
#include "System.h"
#include "TParseHandlerTiflexHook.h"

#include <pugixml.hpp>

#include <cwchar>
#include <iterator>

namespace {

const char STATUS_REQUEST[] = "~HX\r\n";
const char ROOT_START[] = "<Root";
const char ROOT_END[] = "</Root>";
// The pause taken after a poll that left the caller's result word at 0.
constexpr DWORD BUSY_PAUSE_MS = 25;
// These slot indexes lie past the native codes; only the ink-level branch of ParseDocument writes
// them, never the code list.
constexpr size_t INK_LEVEL_1_SLOT = PRINTER_STATUS_NATIVE_CODES + 6;  // level word 7
constexpr size_t INK_LEVEL_2_SLOT = PRINTER_STATUS_NATIVE_CODES + 7;  // level word 8

// ErrorText gives a text for Error rows alone, and the two Level rows carry no text.
enum class EItemKind { None, Error, Warning, Level, Info };

struct TItemRow {
  const wchar_t* pszId;
  const wchar_t* pszText;
  EItemKind eKind;
};

// The item's number is its row.
const TItemRow ITEMS[] = {
    {L"", L"Online", EItemKind::None},
    {L"BoardNotConnected1", L"Cannot initialize the driver board on station 1", EItemKind::Error},
    {L"OutOfInk1", L"The print station 1 is out of ink", EItemKind::Error},
    {L"PrintheadMismatch1", L"The installed printhead on station 1 is not supported", EItemKind::Error},
    {L"PrintheadNotConnected1", L"The printhead on station 1 is not connected", EItemKind::Error},
    {L"StationNotConnected1", L"The print station 1 is not connected", EItemKind::Error},
    {L"BoardNotConnected2", L"Cannot initialize the driver board on station 2", EItemKind::Error},
    {L"OutOfInk2", L"The print station 2 is out of ink", EItemKind::Error},
    {L"PrintheadMismatch2", L"The installed printhead on station 2 is not supported", EItemKind::Error},
    {L"PrintheadNotConnected2", L"The printhead on station 2 is not connected", EItemKind::Error},
    {L"StationNotConnected2", L"The print station 2 is not connected", EItemKind::Error},
    {L"InkLevelLow1", L"The ink level on station 1 is low", EItemKind::Warning},
    {L"InkLevelHigh1", L"The ink recovery bottle on station 1 is full", EItemKind::Warning},
    {L"InkLevelLow2", L"The ink level on station 2 is low", EItemKind::Warning},
    {L"InkLevelHigh2", L"The ink recovery bottle on station 2 is full", EItemKind::Warning},
    {L"InkLevel1", nullptr, EItemKind::Level},
    {L"HeadNotAtTemperature1", L"The printhead on station 1 is still heating up", EItemKind::Info},
    {L"LabelLoadError1", L"There was an error while loading the label on station 1", EItemKind::Info},
    {L"Purging1", L"The printhead  on station 1 is being purged", EItemKind::Info},
    {L"StillPrinting1", L"The printing on station 1 is not yet finished", EItemKind::Info},
    {L"InkLevel2", nullptr, EItemKind::Level},
    {L"HeadNotAtTemperature2", L"The printhead on station 2 is still heating up", EItemKind::Info},
    {L"LabelLoadError2", L"There was an error while loading the label on station 2", EItemKind::Info},
    {L"Purging2", L"The printhead on station 2 is being purged", EItemKind::Info},
    {L"StillPrinting2", L"The printing on station 2 is not yet finished", EItemKind::Info},
};
// The rows of InkLevel1 and InkLevel2 in ITEMS; their items carry a level, not a code.
constexpr SHORT INK_LEVEL_1 = 15;
constexpr SHORT INK_LEVEL_2 = 20;

// The number of the item an element's id names; 0 for an empty, missing or unknown id.
SHORT ItemNumber(const pugi::xml_node& item) {
  const wchar_t* pszId = item.attribute(L"id").value();
  // pugixml returns an empty string for a missing attribute, so a missing id also gives 0 here,
  // before the search could match row 0's empty id.
  if (*pszId == L'\0') return 0;
  // A linear, case-sensitive search; for example the id "OutOfInk2" returns 7.
  for (size_t i = 0; i < std::size(ITEMS); ++i)
    if (wcscmp(ITEMS[i].pszId, pszId) == 0) return static_cast<SHORT>(i);
  return 0;
}

bool IsTiflex(DWORD dwBiDirType) { return dwBiDirType == BIDIR_TYPE_TIFLEX; }

}  // namespace

TTiflexPrinterHandlerClass::TTiflexPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  // No first parse handler is set; the job stream is measured by the Tiflex hook, installed as the
  // second one.
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerTiflexHook>());
}

DWORD TTiflexPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  // Only port names that begin with "LAN", case-sensitive, can answer; a null name gives 0.
  return pPortName && wcsncmp(pPortName, L"LAN", 3) == 0;
}

DWORD TTiflexPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  *pdwSize = 0;
  return 0;
}

const wchar_t* TTiflexPrinterHandlerClass::ErrorText(SHORT nNumber) {
  // Out-of-range numbers such as -1 or 25 give null, since ITEMS has 25 rows; a warning such as 11
  // gives null too.
  if (nNumber < 0 || static_cast<size_t>(nNumber) >= std::size(ITEMS)) return nullptr;
  return ITEMS[nNumber].eKind == EItemKind::Error ? ITEMS[nNumber].pszText : nullptr;
}

bool TTiflexPrinterHandlerClass::ParseDocument(const std::string& strFrame, TPrinterStatus& status) {
  pugi::xml_document document;
  document.load_buffer(strFrame.data(), strFrame.size());
  const pugi::xml_node root = document.child(L"Root");
  // A reply without a top-level Root element returns false and leaves the block as it was.
  if (!root) return false;
  pugi::xml_node errors, warnings, info;
  // When a child name repeats, the last element of that name is the one read.
  for (const pugi::xml_node& child : root.children()) {
    if (wcscmp(child.name(), L"Errors") == 0) errors = child;
    else if (wcscmp(child.name(), L"Warnings") == 0) warnings = child;
    else if (wcscmp(child.name(), L"Info") == 0) info = child;
  }
  // Cleared first, so a document that lists no item reads as 0, Online.
  status.anNativeCodes[0] = 0;
  size_t k = 0;
  // Each call takes the next code slot; past WIDE_SLOTS further numbers are dropped, and an
  // unknown id still takes a slot with 0.
  auto add = [&](SHORT nNumber) {
    if (k >= CStatusBlockWriter::WIDE_SLOTS) return;
    CStatusBlockWriter::WriteWideSlot(status, k++, static_cast<WORD>(nNumber));
  };
  for (const pugi::xml_node& list : {errors, warnings}) {
    // A list counts only with a positive num attribute, a missing one reading 0; all its items are
    // then taken, whatever num says.
    if (!list || list.attribute(L"num").as_int() <= 0) continue;
    for (const pugi::xml_node& item : list.children()) add(ItemNumber(item));
  }
  // Info needs no num; for example an item with id InkLevel2 and desc 63 writes 63 to level word
  // 8, and other info items join the codes after the errors and warnings.
  if (info) {
    for (const pugi::xml_node& item : info.children()) {
      const SHORT nNumber = ItemNumber(item);
      if (nNumber == INK_LEVEL_1 || nNumber == INK_LEVEL_2)
        CStatusBlockWriter::WriteWideSlot(status, nNumber == INK_LEVEL_1 ? INK_LEVEL_1_SLOT : INK_LEVEL_2_SLOT,
                                          static_cast<WORD>(item.attribute(L"desc").as_int()));
      else
        add(nNumber);
    }
  }
  return true;
}

void TTiflexPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  // The request goes out without its terminating NUL; the reply frame is bounded by "<Root" and
  // "</Root>".
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST) - 1);
  communicator.Reader().SetResponseMarkers(ROOT_START, sizeof(ROOT_START) - 1, ROOT_END, sizeof(ROOT_END) - 1,
                                           FRAME_START_BEFORE_END);
}

DWORD TTiflexPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  std::string strFrame;
  const EExchangeStep eStep = StepExchangeIfBidirectional(pStatus, strFrame);
  // A reply still awaited returns 1 with dwDone untouched; any step other than a reply returns 0.
  if (eStep != EExchangeStep::Reply) return eStep == EExchangeStep::Waiting ? 1 : 0;
  // A reply whose document lacks Root still ends the exchange with dwDone 1 and the block
  // unchanged.
  if (!strFrame.empty() && ParseDocument(strFrame, *pStatus)) {
    const SHORT nNumber = pStatus->anNativeCodes[0];
    pStatus->nStatusCode = nNumber;
    // For example, a first code of 2 sets the station 1 out-of-ink text; a warning first, such as
    // 11, sets no text.
    if (nNumber != 0)
      if (const wchar_t* pszText = ErrorText(nNumber)) SetJobStatusText(pszText);
  }
  dwDone = 1;
  return 1;
}

DWORD TTiflexPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                BYTE nMode, DWORD* pdwResult) {
  // In these modes, or for another language id, it returns 1 without asking.
  if (nMode == STATUS_MODE_STATUS_MARKER || nMode == STATUS_MODE_END_OF_JOB || !IsTiflex(dwBiDirType)) return 1;
  DWORD dwDone = 0;
  const DWORD dwAnswer = PollStatus(pStatus, pdwActivity, dwDone);
  // A failed exchange marks the job's activity as a printer error.
  if (dwAnswer == 0 && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  if (dwDone && pdwResult) *pdwResult = 1;
  // While the reply is awaited and the result word is 0, a 25 ms pause comes before the caller's
  // next poll.
  if (pdwResult && *pdwResult == 0) m_pSystem->Sleep(BUSY_PAUSE_MS);
  return 1;
}

DWORD TTiflexPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                       DWORD dwVersion) {
  if (!IsTiflex(dwBiDirType)) {
    // Another language id gets the not-reached block and the no-answer code as its status word.
    WriteNotReached(*pStatus);
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  }
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}
