#include "SPPLPrinter.h"

#include <algorithm>

namespace {

constexpr size_t QUERY_LENGTH = 8;  // "~SP", five letters, "^"

}  // namespace

CSPPLPrinter::CSPPLPrinter() {
  m_mapValues = {
      {"SPPSTA", "RUNNING<"},  {"SPLGAT", "CARTON-A4"}, {"SPGGRR", "57"},     {"SPGGTP", "182340"},
      {"SPGGCP", "1200"},      {"SPGGPU", "5310"},      {"SPGGFW", "4.12.7"},
  };
}

void CSPPLPrinter::SetValue(const std::string& strQuery, const std::string& strValue) {
  SetLocked(m_mapValues[strQuery], strValue);
}

int CSPPLPrinter::Requests(const std::string& strQuery) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto entry = m_mapRequests.find(strQuery);
  return entry != m_mapRequests.end() ? entry->second : 0;
}

void CSPPLPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find("~SP")) != std::string::npos;) {
    if (nAt + QUERY_LENGTH > m_strPending.size()) {
      m_strPending.erase(0, nAt);  // the rest of the query comes with the next write
      return;
    }
    const std::string strQuery = m_strPending.substr(nAt + 1, QUERY_LENGTH - 2);
    const bool bQuery = m_strPending[nAt + QUERY_LENGTH - 1] == '^';
    m_strPending.erase(0, bQuery ? nAt + QUERY_LENGTH : nAt + 1);
    if (!bQuery) continue;
    ++m_mapRequests[strQuery];
    auto value = m_mapValues.find(strQuery);
    if (value != m_mapValues.end()) SendLocked("~SPGRES{" + strQuery + ":" + value->second + "}^");
  }
  // A "~" or "~S" at the end may begin the next query.
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), 2));
}
