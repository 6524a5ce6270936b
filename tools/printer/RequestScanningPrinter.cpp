/*
 * Collects received bytes into a pending buffer and scans it for requests. Each request found is
 * counted by kind and answered through SendLocked, bytes that start no request are passed over,
 * and a request cut off at the end waits for the next call.
 */
#include "RequestScanningPrinter.h"

int CRequestScanningPrinter::RequestCount(const std::string& strKind) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto count = m_mapCounts.find(strKind);
  return count != m_mapCounts.end() ? count->second : 0;
}

void CRequestScanningPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  const std::string_view pending(m_strPending);
  size_t nPos = 0;
  while (nPos < pending.size()) {
    const TScan scan = ScanRequest(pending.substr(nPos));
    if (scan.eScan == EScan::NeedMore) break;
    // A zero length is passed over too, so the scan always advances and cannot loop forever.
    if (scan.eScan == EScan::NoRequest || scan.cbLength == 0) {
      ++nPos;
      continue;
    }
    ++m_mapCounts[scan.strKind];
    SendLocked(Answer(pending.substr(nPos, scan.cbLength), scan.strKind));
    nPos += scan.cbLength;
  }
  m_strPending.erase(0, nPos);
}

CRequestScanningPrinter::TScan CRequestScanningPrinter::ScanFixed(std::string_view bytes, std::string_view request,
                                                                  const std::string& strKind) {
  if (bytes.substr(0, request.size()) == request) return {EScan::Request, request.size(), strKind};
  // For the request "PING", "PINGx" is a match of 4 bytes and "PI" needs more.
  if (bytes.size() < request.size() && request.substr(0, bytes.size()) == bytes) return {EScan::NeedMore};
  return {};
}

CRequestScanningPrinter::TScan CRequestScanningPrinter::ScanFixedAny(std::string_view bytes,
                                                                     std::initializer_list<std::string_view> requests) {
  bool bPartial = false;
  for (std::string_view request : requests) {
    const TScan scan = ScanFixed(bytes, request, std::string(request));
    if (scan.eScan == EScan::Request) return scan;
    // Any partial match means more bytes are needed, but the first full match wins, so with "AB"
    // listed before "ABC" the bytes "ABC" count as "AB".
    bPartial = bPartial || scan.eScan == EScan::NeedMore;
  }
  return {bPartial ? EScan::NeedMore : EScan::NoRequest};
}
