/*
 * Simulates a printer that answers fixed escape-sequence requests with strings a test sets.
 * ScanRequest tries the execute and heads requests first, then the format request, which ends at
 * CR, and then a head's record request. Answer picks the stored reply by the kind the scan
 * assigned, or by the head digit for a record request.
 */
#include "WeberBluhmPrinter.h"

#include "AsciiControl.h"

namespace {

const std::string EXECUTE = "\x1b" "EX----;\r";
const std::string HEADS = "\x1b" "HC----;\r";
const std::string FORMAT = "\x1b*WF";
const std::string RECORD_TAIL = "\r\x1bS1\r\x1b*\r";

}  // namespace

void CWeberBluhmPrinter::SetCommandAnswer(const std::string& strAnswer) { SetLocked(m_strCommandAnswer, strAnswer); }

void CWeberBluhmPrinter::SetFormatAnswer(const std::string& strAnswer) { SetLocked(m_strFormatAnswer, strAnswer); }

void CWeberBluhmPrinter::SetHeads(const std::string& strHeads) { SetLocked(m_strHeads, strHeads); }

void CWeberBluhmPrinter::SetHeadRecord(int nHead, const std::string& strRecord) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapRecords[nHead] = strRecord;
}

// Builds sixteen colon-separated fields: "A", the state, the level, 4, 5, the job, then the
// numbers 7 to 16.
std::string CWeberBluhmPrinter::Record(int nState, int nLevel, const std::string& strJob) {
  std::string strRecord = "A:" + std::to_string(nState) + ":" + std::to_string(nLevel) + ":4:5:" + strJob;
  for (int nField = 7; nField <= 16; ++nField) strRecord += ":" + std::to_string(nField);
  return strRecord + "\r";
}

int CWeberBluhmPrinter::FormatRequests() const { return RequestCount(FORMAT); }

CWeberBluhmPrinter::TScan CWeberBluhmPrinter::ScanRequest(std::string_view bytes) const {
  for (const std::string* pRequest : {&EXECUTE, &HEADS}) {
    const TScan scan = ScanFixed(bytes, *pRequest, *pRequest);
    // A partly arrived request also ends the scan here, so it waits for more bytes instead of
    // being tried as a different request.
    if (scan.eScan != EScan::NoRequest) return scan;
  }
  TScan scan = ScanFixed(bytes, FORMAT, FORMAT);
  if (scan.eScan == EScan::Request) {
    const size_t nCr = bytes.find('\r');
    // A format request runs to the first CR in the bytes; until a CR arrives, the scan waits for
    // more.
    return nCr == std::string_view::npos ? TScan(EScan::NeedMore) : TScan(EScan::Request, nCr + 1, FORMAT);
  }
  if (scan.eScan == EScan::NeedMore) return scan;
  // ESC 'K' digit, then the rest of the record request.
  const std::string strHead = "\x1bK";
  scan = ScanFixed(bytes, strHead, strHead);
  if (scan.eScan != EScan::Request) return scan;
  // The head digit at index 2 must be present before the tail behind it can be checked.
  if (bytes.size() < 3) return {EScan::NeedMore};
  scan = ScanFixed(bytes.substr(3), RECORD_TAIL, "record");
  // The tail was scanned from index 3, so the request length is counted again from the start.
  if (scan.eScan == EScan::Request) return {EScan::Request, 3 + RECORD_TAIL.size(), "record"};
  return scan;
}

std::string CWeberBluhmPrinter::Answer(std::string_view request, const std::string& strKind) {
  if (strKind == EXECUTE) return m_strCommandAnswer;
  if (strKind == FORMAT) return m_strFormatAnswer;
  if (strKind == HEADS) return m_strHeads;
  // The head digit is mapped to SetHeadRecord's zero-based key: digit '1' reads head 0 and '2'
  // reads head 1.
  auto record = m_mapRecords.find(request[2] - '1');
  return record != m_mapRecords.end() ? record->second : std::string();
}
