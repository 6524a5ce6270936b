#include "ZebraPrinter.h"

#include "AsciiControl.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view CRLF = "\r\n";
constexpr std::string_view GETVAR = "! U1 getvar \"";
// A tilde query may begin with the printer's control prefix "~" or with the byte 0x10.
constexpr std::string_view REQUEST_STARTS = "~\x10!";

struct TTildeQuery {
  std::string_view strName;
  CZebraPrinter::EQuery eQuery;
};
constexpr TTildeQuery TILDE_QUERIES[] = {
    {"HQES", CZebraPrinter::QUERY_HQES}, {"HQOD", CZebraPrinter::QUERY_HQOD}, {"HQPH", CZebraPrinter::QUERY_HQPH},
    {"HS", CZebraPrinter::QUERY_HS},     {"HI", CZebraPrinter::QUERY_HI},     {"HB", CZebraPrinter::QUERY_HB},
};

// The ~HS fields are fixed-width numbers; the printer pads them with zeros. Three blocks: 12, 11 and
// 2 fields.
constexpr int HS_WIDTHS[CZebraPrinter::HS_FIELDS] = {3, 1, 1, 4, 3, 1, 1, 1, 3, 1, 1, 1, 3,
                                                     1, 1, 1, 1, 1, 1, 1, 8, 1, 3, 4, 1};
constexpr int HS_BLOCK_ENDS[] = {12, 23, CZebraPrinter::HS_FIELDS};
// An idle thermal-transfer printer in tear-off mode with a 1245-dot label.
constexpr std::array<DWORD, CZebraPrinter::HS_FIELDS> HS_IDLE = {
    30, 0, 0, 1245, 0, 0, 0, 0, 0, 0, 0, 0,  // comm settings, flags, label length, formats waiting
    1,  0, 0, 0,    1, 2, 0, 0, 0, 1, 0,     // function settings, flags, print mode, labels remaining
    1234, 0};                                // password, static RAM

enum EMatch { MATCH_NO, MATCH_PARTIAL, MATCH_WHOLE };

// Whether strData holds strWhole at nPos, or ends inside it (the rest may come with the next write).
EMatch MatchAt(std::string_view strData, size_t nPos, std::string_view strWhole) {
  std::string_view strRest = strData.substr(nPos);
  if (strRest.size() >= strWhole.size()) return strRest.substr(0, strWhole.size()) == strWhole ? MATCH_WHOLE : MATCH_NO;
  return strWhole.substr(0, strRest.size()) == strRest ? MATCH_PARTIAL : MATCH_NO;
}

enum EScan { SCAN_REQUEST, SCAN_NO_REQUEST, SCAN_NEED_MORE };

struct TRequest {
  CZebraPrinter::EQuery eQuery = CZebraPrinter::QUERY_HQES;
  std::string strVariable;  // the name a getvar asks for
  size_t cbLength = 0;
};

// A tilde query is complete once its name is there: ~HQES, ~HQOD, ~HQPH and ~HB come without a line
// end. ~HQES followed by a line end and ~HS (same prefix) is the combined status request.
EScan ScanTildeQuery(std::string_view strData, size_t nPos, TRequest& request) {
  bool bPartial = false;
  for (const TTildeQuery& query : TILDE_QUERIES) {
    EMatch eMatch = MatchAt(strData, nPos + 1, query.strName);
    if (eMatch == MATCH_PARTIAL) bPartial = true;
    if (eMatch != MATCH_WHOLE) continue;
    request.eQuery = query.eQuery;
    request.cbLength = 1 + query.strName.size();
    if (query.eQuery != CZebraPrinter::QUERY_HQES) return SCAN_REQUEST;
    const std::string strHsLine = std::string(CRLF) + strData[nPos] + "HS";
    const size_t nBehind = nPos + request.cbLength;
    switch (MatchAt(strData, nBehind, strHsLine)) {
      case MATCH_WHOLE:
        request.eQuery = CZebraPrinter::QUERY_HQES_HS;
        request.cbLength += strHsLine.size();
        return SCAN_REQUEST;
      case MATCH_PARTIAL:
        // Nothing behind it yet: a ~HQES on its own, answered now; a line end: wait for the ~HS.
        return nBehind == strData.size() ? SCAN_REQUEST : SCAN_NEED_MORE;
      case MATCH_NO:
        return SCAN_REQUEST;
    }
  }
  return bPartial ? SCAN_NEED_MORE : SCAN_NO_REQUEST;
}

// A getvar is a line: ! U1 getvar "name" CR LF.
EScan ScanGetvar(std::string_view strData, size_t nPos, TRequest& request) {
  switch (MatchAt(strData, nPos, GETVAR)) {
    case MATCH_NO:
      return SCAN_NO_REQUEST;
    case MATCH_PARTIAL:
      return SCAN_NEED_MORE;
    case MATCH_WHOLE:
      break;
  }
  const size_t nName = nPos + GETVAR.size();
  const size_t nLineEnd = strData.find(CRLF, nName);
  if (nLineEnd == std::string::npos) return SCAN_NEED_MORE;
  const size_t nQuote = strData.find('"', nName);
  if (nQuote > nLineEnd) return SCAN_NO_REQUEST;
  request.eQuery = CZebraPrinter::QUERY_GETVAR;
  request.strVariable = std::string(strData.substr(nName, nQuote - nName));
  request.cbLength = nLineEnd + CRLF.size() - nPos;
  return SCAN_REQUEST;
}

EScan ScanRequestAt(std::string_view strData, size_t nPos, TRequest& request) {
  return strData[nPos] == '!' ? ScanGetvar(strData, nPos, request) : ScanTildeQuery(strData, nPos, request);
}

std::string Kind(CZebraPrinter::EQuery eQuery) { return std::to_string(eQuery); }

// Every reply but the getvar answers is framed by STX and ETX, with a line end behind.
std::string Framed(const std::string& strText) { return STX + strText + ETX + std::string(CRLF); }

// An ~HQES line: the label, 1 when a flag is set, then the two flag words of which this printer uses
// only the second.
std::string HqesLine(const char* pszLabel, DWORD dwFlags) {
  char szLine[64];
  snprintf(szLine, sizeof(szLine), "    %-16s%d 00000000 %08lX\r\n", pszLabel, dwFlags != 0 ? 1 : 0,
           static_cast<unsigned long>(dwFlags));
  return szLine;
}

}  // namespace

CZebraPrinter::CZebraPrinter() {
  m_adwHostStatus = HS_IDLE;
  m_mapVariables = {
      {"appl.name", m_strFirmware},
      {"odometer.total_print_length", "8560 INCHES, 21742 CENTIMETERS"},
      {"odometer.total_label_count", "7412"},
      {"odometer.headclean", "1250 INCHES, 3175 CENTIMETERS"},
      {"odometer.headnew", "8560 INCHES, 21742 CENTIMETERS"},
  };
}

void CZebraPrinter::SetReplyForm(EReplyForm eForm) { SetLocked(m_eReplyForm, eForm); }

void CZebraPrinter::SetErrors(DWORD dwFlags) { SetLocked(m_dwErrors, dwFlags); }

void CZebraPrinter::SetWarnings(DWORD dwFlags) { SetLocked(m_dwWarnings, dwFlags); }

void CZebraPrinter::SetHostStatusField(int nIndex, DWORD dwValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_adwHostStatus.at(nIndex) = dwValue;
}

void CZebraPrinter::SetModel(const std::string& strModel) { SetLocked(m_strModel, strModel); }

void CZebraPrinter::SetFirmware(const std::string& strFirmware) { SetLocked(m_strFirmware, strFirmware); }

void CZebraPrinter::SetTotalPrintLength(const std::string& strLength) { SetLocked(m_strTotalLength, strLength); }

void CZebraPrinter::SetHeadHistory(const std::string& strLastCleaned, const std::string& strSinceNewHead) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strLastCleaned = strLastCleaned;
  m_strSinceNewHead = strSinceNewHead;
}

void CZebraPrinter::SetBatteryVoltage(const std::string& strVolts) { SetLocked(m_strBatteryVolts, strVolts); }

void CZebraPrinter::SetVariable(const std::string& strName, const std::string& strValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapVariables[strName] = strValue;
}

void CZebraPrinter::RemoveVariable(const std::string& strName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapVariables.erase(strName);
}

void CZebraPrinter::QueueRfidData(const std::string& strData, const std::string& strAfter) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strRfidData = strData;
  m_strRfidTrigger = strAfter;
  m_strRfidWatched.clear();
  m_bRfidPending = true;
  m_bRfidEveryLabel = false;
}

void CZebraPrinter::ReportRfidDataOfEveryLabel(const std::string& strData, const std::string& strAfter) {
  QueueRfidData(strData, strAfter);
  SetLocked(m_bRfidEveryLabel, true);
}

int CZebraPrinter::Requests(EQuery eQuery) const { return RequestCount(Kind(eQuery)); }

BOOL CZebraPrinter::StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                                 LPBYTE pDocInfo) {
  if (!CSimulatedPrinter::StartDocPort(port, pPrinterName, dwJobId, dwLevel, pDocInfo)) return FALSE;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bInDocument = true;
  return TRUE;
}

BOOL CZebraPrinter::EndDocPort(TLowerPort& port) {
  BOOL bResult = CSimulatedPrinter::EndDocPort(port);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bInDocument = false;
  return bResult;
}

CZebraPrinter::TScan CZebraPrinter::ScanRequest(std::string_view bytes) const {
  if (std::string_view(REQUEST_STARTS).find(bytes.front()) == std::string_view::npos) return {};
  TRequest request;
  switch (ScanRequestAt(bytes, 0, request)) {
    case SCAN_REQUEST: return {EScan::Request, request.cbLength, Kind(request.eQuery)};
    case SCAN_NEED_MORE: return {EScan::NeedMore};
    default: return {};
  }
}

std::string CZebraPrinter::Answer(std::string_view bytes, const std::string&) {
  TRequest request;
  ScanRequestAt(bytes, 0, request);
  return ReplyTo(request.eQuery, request.strVariable);
}

void CZebraPrinter::OnReceived(const std::string& strBytes) {
  CRequestScanningPrinter::OnReceived(strBytes);
  WatchForRfidTrigger(strBytes);
}

void CZebraPrinter::WatchForRfidTrigger(const std::string& strBytes) {
  if (!m_bRfidPending || !m_bInDocument) return;
  m_strRfidWatched += strBytes;
  // Each trigger is a label the printer finished; an empty trigger stands for the write itself.
  int nLabels = 0;
  if (m_strRfidTrigger.empty()) {
    nLabels = 1;
    m_strRfidWatched.clear();
  }
  for (size_t nFound; !m_strRfidTrigger.empty() &&
                      (nFound = m_strRfidWatched.find(m_strRfidTrigger)) != std::string::npos;) {
    ++nLabels;
    m_strRfidWatched.erase(0, nFound + m_strRfidTrigger.size());
  }
  // Only the tail that could still begin the trigger needs keeping.
  const size_t cbKeep = m_strRfidTrigger.empty() ? 0 : m_strRfidTrigger.size() - 1;
  if (m_strRfidWatched.size() > cbKeep) m_strRfidWatched.erase(0, m_strRfidWatched.size() - cbKeep);
  if (nLabels == 0) return;
  if (!m_bRfidEveryLabel) {
    // Data queued once goes with the first label.
    nLabels = 1;
    m_bRfidPending = false;
    m_strRfidWatched.clear();
  }
  for (int i = 0; i < nLabels; ++i) SendLocked(m_strRfidData);
}

std::string CZebraPrinter::ReplyTo(EQuery eQuery, const std::string& strVariable) const {
  switch (eQuery) {
    case QUERY_HQES_HS:
      // A printer that knows both commands answers both, in one go.
      return m_eReplyForm == REPLY_HQES ? HqesReply() + HostStatusReply() : HostStatusReply();
    case QUERY_HQES:
      return m_eReplyForm == REPLY_HQES ? HqesReply() : std::string();
    case QUERY_HS:
      return HostStatusReply();
    case QUERY_HI:
      // Model, firmware, dots per millimetre, memory.
      return Framed(m_strModel + "," + m_strFirmware + ",8,8176KB");
    case QUERY_HQOD:
      return Framed("\r\n  PRINT METERS\r\n     TOTAL NONRESETTABLE:      " + m_strTotalLength +
                    "\r\n     USER RESETTABLE CNTR1:    " + m_strTotalLength +
                    "\r\n     USER RESETTABLE CNTR2:    " + m_strTotalLength + "\r\n");
    case QUERY_HQPH:
      // The distance each print head has run, the current one (1:) first.
      return Framed("\r\n  LAST CLEANED: " + m_strLastCleaned + "\r\n  HEAD LIFE HISTORY\r\n  #   DISTANCE\r\n" +
                    "  1:    " + m_strSinceNewHead + "\r\n  2:    31500 \"\r\n");
    case QUERY_HB:
      // The battery voltage is the second of three readings.
      return m_strBatteryVolts.empty() ? std::string() : Framed("100," + m_strBatteryVolts + ",295");
    case QUERY_GETVAR: {
      auto variable = m_mapVariables.find(strVariable);
      return "\"" + (variable == m_mapVariables.end() ? std::string("?") : variable->second) + "\"";
    }
    case QUERY_KINDS:
      break;
  }
  return {};
}

std::string CZebraPrinter::HqesReply() const {
  return Framed("\r\n  PRINTER STATUS\r\n" + HqesLine("ERRORS:", m_dwErrors) + HqesLine("WARNINGS:", m_dwWarnings));
}

std::string CZebraPrinter::HostStatusReply() const {
  std::string strReply;
  int nField = 0;
  for (int nBlockEnd : HS_BLOCK_ENDS) {
    std::string strBlock;
    for (; nField < nBlockEnd; ++nField) {
      char szField[16];
      snprintf(szField, sizeof(szField), "%0*lu", HS_WIDTHS[nField],
               static_cast<unsigned long>(m_adwHostStatus[nField]));
      if (!strBlock.empty()) strBlock += ',';
      strBlock += szField;
    }
    strReply += Framed(strBlock);
  }
  return strReply;
}
