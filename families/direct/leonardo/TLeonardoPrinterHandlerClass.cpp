#include "TLeonardoPrinterHandlerClass.h"

#include "System.h"
#include "TParseHandlerLeonardo.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <iterator>

namespace {

constexpr DWORD LEONARDO = 43;
constexpr DWORD QUERY_PAUSE_MS = 300;  // before and after a full query: the marker needs the port quiet
constexpr SHORT LEVEL_MISSING = 255;
constexpr WORD NO_STATUS_QUERIES = 2;  // the settings flag that turns job-time queries off

const char STATUS_REQUEST[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StatusRequest Version=\"0\"> </StatusRequest>";
const char RESPONSE_PREFIX[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StatusResponse Version=\"0\">";
const char RESPONSE_SUFFIX[] = "</StatusResponse>";
static_assert(sizeof(STATUS_REQUEST) - 1 == 84);

// The level queries and the slot each level goes to.
const struct {
  const wchar_t* pszQuery;
  size_t nSlot;
} LEVELS[] = {
    {L"Level[@Ink='Black']", 7},
    {L"Level[@Ink='Cyan']", 6},
    {L"Level[@Ink='Yellow']", 5},
    {L"Level[@Ink='Magenta']", 4},
};

// A number as the printer writes it: leading blanks, an optional '-', then decimal digits, or
// hexadecimal ones behind "0x" when bHexAllowed; 0 without digits. Wraps rather than overflows.
int32_t ReadNumber(const wchar_t* pszText, bool bHexAllowed) {
  while (iswspace(*pszText)) ++pszText;
  const bool bNegative = *pszText == L'-';
  if (bNegative) ++pszText;
  uint32_t nBase = 10;
  if (bHexAllowed && pszText[0] == L'0' && (pszText[1] == L'x' || pszText[1] == L'X')) {
    nBase = 16;
    pszText += 2;
  }
  uint32_t nValue = 0;
  for (;; ++pszText) {
    const wchar_t ch = *pszText;
    uint32_t nDigit = nBase;
    if (ch >= L'0' && ch <= L'9') nDigit = ch - L'0';
    else if (ch >= L'a' && ch <= L'f') nDigit = ch - L'a' + 10;
    else if (ch >= L'A' && ch <= L'F') nDigit = ch - L'A' + 10;
    if (nDigit >= nBase) break;
    nValue = nValue * nBase + nDigit;
  }
  return static_cast<int32_t>(bNegative ? 0u - nValue : nValue);
}

}  // namespace

TLeonardoPrinterHandlerClass::TLeonardoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                           TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {
  SetParseHandler(std::make_unique<TParseHandlerLeonardo>());
}

TLeonardoPrinterHandlerClass::~TLeonardoPrinterHandlerClass() = default;

DWORD TLeonardoPrinterHandlerClass::OnStartDocument() {
  // The stored status stays as the printer last gave it: a "ready" written here would outlast a
  // job whose check the printer never answered.
  Communicator();
  return TDirectQueryHandlerClass::OnStartDocument();
}

DWORD TLeonardoPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE nMode,
                                                  DWORD* pdwResult) {
  if (nMode != 1 || (m_wSettingsFlags & NO_STATUS_QUERIES)) return 1;
  if (!IsBiDirPort(m_strPortName.c_str(), LEONARDO)) return 1;
  // The reply fills in the stored status; until it is parsed the check has learnt nothing.
  *pStatus = m_PrinterStatus;
  pStatus->nStatusCode = STATUS_CODE_IN_PROGRESS;
  DWORD dwDone = 0;
  const DWORD dwRunning = PollStatus(pStatus, pdwActivity, dwDone);
  // The job waits for the reply, and goes on once the exchange has ended, whatever its outcome.
  *pdwResult = dwRunning ? 0 : 1;
  return dwRunning;
}

DWORD TLeonardoPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  const EPortType eType = GetPortType(pPortName);
  return eType == PORT_TYPE_USB || eType == PORT_TYPE_LAN;
}

DWORD TLeonardoPrinterHandlerClass::OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD, DWORD*,
                                                   DWORD* pdwHandled) {
  const bool bSettingsRecord = dwFunction == FUNCTION_DRIVER_RECORD && dwParameter == 1;
  *pdwHandled = bSettingsRecord ? 0 : 1;
  return 1;
}

DWORD TLeonardoPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                         DWORD dwBiDirType, DWORD dwVersion) {
  LogValue("m_dwBiDirType", static_cast<int>(GetId()));
  LogValue("dwBiDirType", static_cast<int>(dwBiDirType));
  // A query that does not reach the printer says so in the block rather than leave its old code.
  if (dwBiDirType != LEONARDO) {
    WriteNotReached(*pStatus);
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  }
  Communicator().Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  m_pSystem->Sleep(QUERY_PAUSE_MS);
  const DWORD dwPoll = TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
  // The status is the first status id, also when the reply held none the block could take.
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  m_pSystem->Sleep(QUERY_PAUSE_MS);
  return dwPoll;
}

void TLeonardoPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST) - 1);
  communicator.Reader().SetResponsePattern(RESPONSE_PREFIX, sizeof(RESPONSE_PREFIX) - 1, RESPONSE_SUFFIX,
                                           sizeof(RESPONSE_SUFFIX) - 1, 0);
}

DWORD TLeonardoPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  if (!IsBiDirPort(m_strPortName.c_str(), LEONARDO)) {
    // Only marks the block: asked again, such a port would keep the query for ever.
    pStatus->nStatusCode = pStatus->anNativeCodes[0] = STATUS_CODE_NOT_BIDIRECTIONAL;
    dwDone = 1;
    return 1;
  }
  // No job texts; a failed job-time poll keeps the stored status in the block.
  std::string strFrame;
  const EExchangeStep eStep =
      StepExchange(pStatus, strFrame, pdwActivity ? EStepReport::Quiet : EStepReport::BlockOnly);
  if (eStep == EExchangeStep::Waiting) return 1;
  if (eStep == EExchangeStep::Reply) {
    ParseStatusResponse(std::string(strFrame.c_str()), pStatus);
    dwDone = 1;
  }
  return 0;
}

bool TLeonardoPrinterHandlerClass::ParseStatusResponse(const std::string& strText, TPrinterStatus* pStatus) {
  pugi::xml_document document;
  if (!document.load_buffer(strText.data(), strText.size())) return false;
  const pugi::xml_node response = document.child(L"StatusResponse");
  const pugi::xml_node info = response.child(L"PrinterInfo");
  if (!info) return false;

  bool bLevelMissing = false;
  for (const auto& level : LEVELS) {
    const pugi::xpath_node selected = info.select_node(level.pszQuery);
    if (!selected) {
      pStatus->anNativeCodes[0] = LEVEL_MISSING;
      bLevelMissing = true;
      break;
    }
    // The level is stored as the printer gave it.
    pStatus->awLevels[level.nSlot] = static_cast<WORD>(ReadNumber(selected.node().first_child().value(), false));
  }
  if (!bLevelMissing) {
    // The printer's whole list of status ids: those that no longer fit the block are left out, and
    // slots behind a shorter list are cleared, so an id the printer dropped does not linger.
    size_t nCount = 0;
    for (const pugi::xpath_node& status : info.select_nodes(L"Status")) {
      if (nCount == std::size(pStatus->anNativeCodes)) break;
      const pugi::xml_attribute id = status.node().attribute(L"StatusId");
      pStatus->anNativeCodes[nCount++] = static_cast<SHORT>(ReadNumber(id.value(), true));
    }
    std::fill(std::begin(pStatus->anNativeCodes) + nCount, std::end(pStatus->anNativeCodes), SHORT{0});
  }
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  return true;
}
