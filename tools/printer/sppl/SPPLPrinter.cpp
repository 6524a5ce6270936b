/*
 * Simulates an SPPL overprinter. ScanRequest takes eight-byte queries that start with "~SP" and
 * end in "^", and Answer looks the query's name up in values seeded by the constructor and changed
 * by SetValue.
 */
#include "SPPLPrinter.h"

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

int CSPPLPrinter::Requests(const std::string& strQuery) const { return RequestCount(strQuery); }

CSPPLPrinter::TScan CSPPLPrinter::ScanRequest(std::string_view bytes) const {
  // "~SP", five letters, "^"; the query's name is "SP" and its letters.
  const TScan start = ScanFixed(bytes, "~SP", "");
  if (start.eScan != EScan::Request) return start;
  if (bytes.size() < QUERY_LENGTH) return {EScan::NeedMore};
  if (bytes[QUERY_LENGTH - 1] != '^') return {};
  // The kind is bytes 1 to 6: "~SPPSTA^" becomes "SPPSTA", the key of m_mapValues and of Requests.
  return {EScan::Request, QUERY_LENGTH, std::string(bytes.substr(1, QUERY_LENGTH - 2))};
}

std::string CSPPLPrinter::Answer(std::string_view, const std::string& strQuery) {
  auto value = m_mapValues.find(strQuery);
  // "SPPSTA" answers "~SPGRES{SPPSTA:RUNNING<}^"; a name with no value gets an empty answer.
  return value != m_mapValues.end() ? "~SPGRES{" + strQuery + ":" + value->second + "}^" : std::string();
}
