/*
 * Answers each status request with the current state text framed as the header describes; SetState
 * swaps that text under the lock, and Queries reports how many requests were seen.
 */
#include "ValentinPrinter.h"

namespace {

const std::string STATUS_REQUEST = "\x01SE\x17";

}  // namespace

void CValentinPrinter::SetState(const std::string& strState) { SetLocked(m_strState, strState); }

int CValentinPrinter::Queries() const { return RequestCount(STATUS_REQUEST); }

CValentinPrinter::TScan CValentinPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
}

std::string CValentinPrinter::Answer(std::string_view, const std::string&) { return "\x01#" + m_strState + "\x17"; }
