/*
 * Simulates a printer answering a fixed set of text queries, each "~H(" followed by a name from
 * QUERY_NAMES. ScanRequest matches the buffered bytes against every query and names the request by
 * its EQuery number as text. Answer turns that back into the enum and records it for Queries.
 * ReplyTo then frames the reply between STX and ETX from the values the setters store under
 * m_mutex.
 */
#include "EpsonPrinter.h"

#include "AsciiControl.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view QUERY_START = "~H(";
constexpr std::string_view CRLF = "\r\n";

// What follows "~H(" in each query, by EQuery. No query is the beginning of another.
constexpr std::string_view QUERY_NAMES[CEpsonPrinter::QUERY_KINDS] = {
    "SEA,E", "SMA,S", "SPB,F", "SPA,O", "IMF,V", "SCN,L", "SCN,C", "ZIQ", "ZIC", "Z MN", "QIQ", "QMN", "QWN", "ZIA",
};

// The kind is the enum's number in decimal, which Answer reads back with std::stoi.
std::string Kind(CEpsonPrinter::EQuery eQuery) { return std::to_string(eQuery); }

std::string Framed(const std::string& strText) { return STX + strText + ETX; }

// Two upper-case hex digits: 10 gives "0A".
std::string Hex(BYTE byValue) {
  char szHex[3];
  snprintf(szHex, sizeof(szHex), "%02X", byValue);
  return szHex;
}

template <class T, class F>
std::string CommaList(const T& values, F toText) {
  std::string strList;
  // Commas go only between values; an empty container gives an empty list.
  for (const auto& value : values) strList += (strList.empty() ? "" : ",") + toText(value);
  return strList;
}

std::string Same(const std::string& strText) { return strText; }

}  // namespace

void CEpsonPrinter::SetError(const std::string& strCode) { SetLocked(m_strError, strCode); }

void CEpsonPrinter::SetOperation(const std::string& strCode) { SetLocked(m_strOperation, strCode); }

void CEpsonPrinter::SetPanel(const std::string& strCode) { SetLocked(m_strPanel, strCode); }

void CEpsonPrinter::SetBufferFull(bool bFull) { SetLocked(m_bBufferFull, bFull); }

void CEpsonPrinter::SetFirmware(const std::string& strFirmware) { SetLocked(m_strFirmware, strFirmware); }

void CEpsonPrinter::SetCounters(DWORD dwLabels, DWORD dwCentimetres) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_dwLabels = dwLabels;
  m_dwCentimetres = dwCentimetres;
}

void CEpsonPrinter::SetInkLevels(const std::array<BYTE, INKS>& abyPercent) { SetLocked(m_abyLevels, abyPercent); }

void CEpsonPrinter::SetCleaningLevel(BYTE byPercent) { SetLocked(m_byCleaningLevel, byPercent); }

void CEpsonPrinter::SetInkExpiry(size_t nInk, BYTE byYearsFrom2003, BYTE byMonth) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // at() throws std::out_of_range for an ink index of INKS or more, before either array changes.
  m_abyExpiryYears.at(nInk) = byYearsFrom2003;
  m_abyExpiryMonths.at(nInk) = byMonth;
}

void CEpsonPrinter::SetInkSemaphores(const std::array<std::string, INKS>& astrSemaphores) {
  SetLocked(m_astrSemaphores, astrSemaphores);
}

void CEpsonPrinter::SetCleaningSemaphore(const std::string& strSemaphore) {
  SetLocked(m_strCleaningSemaphore, strSemaphore);
}

void CEpsonPrinter::SetWarnings(const std::vector<std::string>& vecCodes) { SetLocked(m_vecWarnings, vecCodes); }

void CEpsonPrinter::SetCartridgeIds(const std::array<std::string, INKS>& astrIds) { SetLocked(m_astrIds, astrIds); }

int CEpsonPrinter::Requests(EQuery eQuery) const { return RequestCount(Kind(eQuery)); }

std::vector<CEpsonPrinter::EQuery> CEpsonPrinter::Queries() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecQueries;
}

CEpsonPrinter::TScan CEpsonPrinter::ScanRequest(std::string_view bytes) const {
  // The query start and a query name; a query cut off at the end of the data may be completed by
  // the next write.
  bool bPartial = false;
  // Each query is tried in turn and the first full match wins; since no name begins another, at
  // most one can match.
  for (int i = 0; i < QUERY_KINDS; ++i) {
    const std::string strQuery = std::string(QUERY_START) + std::string(QUERY_NAMES[i]);
    const TScan scan = ScanFixed(bytes, strQuery, Kind(static_cast<EQuery>(i)));
    if (scan.eScan == EScan::Request) return scan;
    // Bytes that are only the start of some query make the whole scan wait for more.
    bPartial = bPartial || scan.eScan == EScan::NeedMore;
  }
  return {bPartial ? EScan::NeedMore : EScan::NoRequest};
}

std::string CEpsonPrinter::Answer(std::string_view, const std::string& strKind) {
  const auto eQuery = static_cast<EQuery>(std::stoi(strKind));
  m_vecQueries.push_back(eQuery);
  return ReplyTo(eQuery);
}

std::string CEpsonPrinter::ReplyTo(EQuery eQuery) const {
  // The status replies repeat the query behind "^S(" and add the value behind a comma; the list
  // replies carry the list's name and its values.
  const std::string strStatus = "^S(" + std::string(QUERY_NAMES[eQuery]) + ",";
  switch (eQuery) {
    case QUERY_ERROR: return Framed(strStatus + m_strError);
    case QUERY_OPERATION: return Framed(strStatus + m_strOperation);
    // The buffer flag is sent as T when full and F otherwise.
    case QUERY_BUFFER: return Framed(strStatus + (m_bBufferFull ? "T" : "F"));
    case QUERY_PANEL: return Framed(strStatus + m_strPanel);
    case QUERY_FIRMWARE: return Framed(strStatus + m_strFirmware);
    // Counters go out in decimal, the levels below in hex.
    case QUERY_PRINT_COUNT: return Framed(strStatus + std::to_string(m_dwLabels));
    case QUERY_PRINT_LENGTH: return Framed(strStatus + std::to_string(m_dwCentimetres));
    case QUERY_INK_LEVELS: return Framed("IQ," + CommaList(m_abyLevels, Hex));
    case QUERY_INK_EXPIRY:
      // The expiry reply repeats the level list and adds year and month lists, each line ending in
      // CR LF inside one frame.
      return Framed("IQ," + CommaList(m_abyLevels, Hex) + std::string(CRLF) + "PY," + CommaList(m_abyExpiryYears, Hex) +
                    std::string(CRLF) + "PM," + CommaList(m_abyExpiryMonths, Hex) + std::string(CRLF));
    case QUERY_CLEANING_LEVEL: return Framed("MN," + Hex(m_byCleaningLevel));
    case QUERY_INK_SEMAPHORES: return Framed("IQ," + CommaList(m_astrSemaphores, Same));
    case QUERY_CLEANING_SEMAPHORE: return Framed("MN," + m_strCleaningSemaphore);
    case QUERY_WARNINGS: return Framed("WN," + CommaList(m_vecWarnings, Same));
    case QUERY_CARTRIDGE_IDS: return Framed("IA," + CommaList(m_astrIds, Same));
    // QUERY_KINDS counts the queries and is no query itself, so it gets an empty reply.
    case QUERY_KINDS: break;
  }
  return {};
}
