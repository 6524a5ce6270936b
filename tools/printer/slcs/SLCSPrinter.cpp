/*
 * Simulates an SLCS printer whose requests are lines ending in CR LF. ScanRequest consumes one
 * whole line at a time and tags it by the request its line ends with, and Answer returns the
 * matching stored string.
 */
#include "SLCSPrinter.h"

namespace {

// The requests, by the end of their line.
constexpr const char* STATUS = "^cp";
constexpr const char* TOTAL_LENGTH = "^PI3,0,1";
constexpr const char* FIRMWARE = "^PI2";

}  // namespace

void CSLCSPrinter::SetStatusWord(WORD wWord) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // High byte first: 0x1234 becomes the bytes 0x12 0x34, with no line end; the constructor's 0
  // gives two NUL bytes.
  m_strStatus = {static_cast<char>(wWord >> 8), static_cast<char>(wWord & 0xFF)};
}

void CSLCSPrinter::SetFirmware(const std::string& strFirmware) { SetLocked(m_strFirmware, strFirmware); }

void CSLCSPrinter::SetTotalPrintLength(const std::string& strLength) { SetLocked(m_strLength, strLength); }

int CSLCSPrinter::StatusRequests() const { return RequestCount(STATUS); }

CSLCSPrinter::TScan CSLCSPrinter::ScanRequest(std::string_view bytes) const {
  // Requests are lines; print data in between is no request and is passed over.
  const size_t nEnd = bytes.find("\r\n");
  if (nEnd == std::string_view::npos) return {EScan::NeedMore};
  const std::string_view line = bytes.substr(0, nEnd);
  // Matching the line's end lets print data precede a request on the same line: "XX^cp\r\n" is a
  // status request 7 bytes long.
  for (const char* pszRequest : {STATUS, TOTAL_LENGTH, FIRMWARE}) {
    const std::string_view request(pszRequest);
    if (line.size() >= request.size() && line.substr(line.size() - request.size()) == request)
      return {EScan::Request, nEnd + 2, pszRequest};
  }
  // An unmatched line is still consumed, with an empty kind that Answer answers with nothing.
  return {EScan::Request, nEnd + 2, ""};
}

std::string CSLCSPrinter::Answer(std::string_view, const std::string& strKind) {
  if (strKind == STATUS) return m_strStatus;
  if (strKind == TOTAL_LENGTH) return m_strLength;
  if (strKind == FIRMWARE) return m_strFirmware;
  return {};
}
