/*
 * Splits what it is sent into CR-ended commands and keeps every raw write, every command other
 * than "EV" and a count of "EV" queries. "EV" is answered according to the chosen status mode.
 * Other commands are answered with their first two characters, or refused when they begin with the
 * configured two characters.
 */
#include "KeyencePrinter.h"

#include <cstdio>

namespace {

const char* const EV = "EV";
const char* const COMMAND = "command";

// Zero-pads to at least three digits: 7 gives "007", while 1234 stays "1234".
std::string ThreeDigits(int nCode) {
  char szCode[16];
  snprintf(szCode, sizeof(szCode), "%03d", nCode);
  return szCode;
}

}  // namespace

void CKeyencePrinter::SetErrors(const std::vector<int>& vecCodes) { SetLocked(m_vecErrors, vecCodes); }

void CKeyencePrinter::SetStatusAnswer(EStatusAnswer eAnswer) { SetLocked(m_eStatusAnswer, eAnswer); }

void CKeyencePrinter::Refuse(const std::string& strCommand, int nCode) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strRefused = strCommand;
  m_nRefusalCode = nCode;
}

std::vector<std::string> CKeyencePrinter::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecCommands;
}

std::vector<std::string> CKeyencePrinter::Writes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecWrites;
}

int CKeyencePrinter::Queries() const { return RequestCount(EV); }

// Each write is kept exactly as received before the base class cuts it into requests.
void CKeyencePrinter::OnReceived(const std::string& strBytes) {
  m_vecWrites.push_back(strBytes);
  CRequestScanningPrinter::OnReceived(strBytes);
}

CKeyencePrinter::TScan CKeyencePrinter::ScanRequest(std::string_view bytes) const {
  const size_t nEnd = bytes.find('\r');
  if (nEnd == std::string_view::npos) return {EScan::NeedMore};
  // The consumed length includes the CR. Only a request that is exactly "EV" is a query, so "EVX"
  // CR counts as a command.
  return {EScan::Request, nEnd + 1, bytes.substr(0, nEnd) == EV ? EV : COMMAND};
}

std::string CKeyencePrinter::Answer(std::string_view request, const std::string& strKind) {
  if (strKind == EV) {
    // Both echo modes send the request back before any list; EchoOnly then adds nothing.
    if (m_eStatusAnswer != EStatusAnswer::ErrorList) SendLocked(std::string(request));
    if (m_eStatusAnswer == EStatusAnswer::EchoOnly) return {};
    if (m_vecErrors.empty()) return "EV,0\r";
    std::string strAnswer = EV;
    for (int nCode : m_vecErrors) strAnswer += "," + ThreeDigits(nCode);
    return strAnswer + "\r";
  }
  m_vecCommands.emplace_back(request);
  const std::string strHead(request.substr(0, 2));
  // The refusal code loses its first digit: code 42 becomes "042", then "42", so a refused "PR"
  // command gets "ER,PR,42" CR.
  if (!m_strRefused.empty() && strHead == m_strRefused) return "ER," + strHead + "," + ThreeDigits(m_nRefusalCode).substr(1) + "\r";
  return strHead + "\r";
}
