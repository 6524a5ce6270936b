/*
 * Answers Cab status requests, tells a plain status request from one followed at once by the flags
 * request, and hands out the scripted status lines in order.
 */
#include "CabPrinter.h"

#include "AsciiControl.h"

const std::string CCabPrinter::STATUS_REQUEST = {ESC, 's', '\r', '\n'};
const std::string CCabPrinter::FLAGS_REQUEST = {ESC, 'z', '\r', '\n'};

void CCabPrinter::SetStatus(std::deque<std::string> dqStatus) { SetLocked(m_dqStatus, std::move(dqStatus)); }

void CCabPrinter::SetFlags(const std::string& strFlags) { SetLocked(m_strFlags, strFlags); }

int CCabPrinter::Requests() const {
  // A lone status request is tallied under STATUS_REQUEST and a combined one under the two strings
  // joined, so the total adds both counts.
  return RequestCount(STATUS_REQUEST) + RequestCount(STATUS_REQUEST + FLAGS_REQUEST);
}

CCabPrinter::TScan CCabPrinter::ScanRequest(std::string_view bytes) const {
  const TScan status = ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
  if (status.eScan != EScan::Request) return status;
  // The flags request counts only right behind the status request, as the SQX printers send both.
  const std::string_view rest = bytes.substr(STATUS_REQUEST.size());
  const TScan flags = ScanFixed(rest, FLAGS_REQUEST, STATUS_REQUEST + FLAGS_REQUEST);
  if (flags.eScan == EScan::Request) return {EScan::Request, status.cbLength + flags.cbLength, flags.strKind};
  // When the bytes after the status request could still turn out to be the flags request, the scan
  // waits for more; when nothing follows yet, the status request is answered alone.
  if (flags.eScan == EScan::NeedMore && !rest.empty()) return flags;
  return status;
}

std::string CCabPrinter::Answer(std::string_view, const std::string& strKind) {
  std::string strLine = m_dqStatus.front();
  // The last line is never popped, so it repeats; for example, {"A", "B"} answers A, then B for
  // every later request.
  if (m_dqStatus.size() > 1) m_dqStatus.pop_front();
  if (strKind != STATUS_REQUEST) strLine += m_strFlags;
  return strLine + "\r";
}
