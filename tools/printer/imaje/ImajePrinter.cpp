/*
 * Simulates an Imaje coder. ScanRequest finds each "!S<group>" CR LF query and labels it with the
 * group number, Answer replies from the flags set for that group, and Requests counts queries by
 * that label.
 */
#include "ImajePrinter.h"

#include "AsciiControl.h"

#include <cstdlib>

void CImajePrinter::SetFlags(int nGroup, const std::string& strFlags) { SetLocked(m_mapFlags[nGroup], strFlags); }

void CImajePrinter::SetAckOnly(bool bAckOnly) { SetLocked(m_bAckOnly, bAckOnly); }

int CImajePrinter::Requests(int nGroup) const { return RequestCount(std::to_string(nGroup)); }

CImajePrinter::TScan CImajePrinter::ScanRequest(std::string_view bytes) const {
  // "!S", the group, CR LF.
  const TScan start = ScanFixed(bytes, "!S", "");
  if (start.eScan != EScan::Request) return start;
  const size_t nEnd = bytes.find("\r\n");
  if (nEnd == std::string_view::npos) return {EScan::NeedMore};
  // The kind is the group text parsed with atoi and printed again, so "!S07" and "!S7" both count
  // as group 7, and non-numeric text counts as 0.
  return {EScan::Request, nEnd + 2, std::to_string(atoi(std::string(bytes.substr(2, nEnd - 2)).c_str()))};
}

std::string CImajePrinter::Answer(std::string_view, const std::string& strGroup) {
  if (m_bAckOnly) return std::string(1, ACK);
  auto flags = m_mapFlags.find(atoi(strGroup.c_str()));
  // The reply repeats the group in that form, e.g. "S7=", then the flags and CR LF.
  return "S" + strGroup + "=" + (flags != m_mapFlags.end() ? flags->second : "00000000") + "\r\n";
}
