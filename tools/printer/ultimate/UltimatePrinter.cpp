/*
 * Simulates an Ultimate laser marker. Every write is logged, then ScanRequest splits the bytes
 * into lines ending in ";" CR LF and tags each as a known query or a label line. Answer replies
 * from the status, the query values and the refusal settings. Label lines are kept in order, so a
 * refusal is chosen by index.
 */
#include "UltimatePrinter.h"

#include "AsciiControl.h"

namespace {

const char* const LABEL_LINE = "label line";

}  // namespace

CUltimatePrinter::CUltimatePrinter() {
  m_mapValues = {{"GetJob;", "Job7"},
                 {"GetVersion;", "2.4;1187"},
                 {"GetEmissionSource;", "CO2"},
                 {"GetGlobalCounter;", "123456"},
                 {"GetMarkingCounter;", "42"},
                 {"GetProductCounter;", "17"}};
}

void CUltimatePrinter::SetStatus(const std::string& strNumber, const std::string& strText) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strNumber = strNumber;
  m_strText = strText;
}

void CUltimatePrinter::SetValue(const std::string& strQuery, const std::string& strFields) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapValues[strQuery] = strFields;
}

void CUltimatePrinter::LeaveUnanswered(const std::string& strQuery) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setUnanswered.insert(strQuery);
}

void CUltimatePrinter::RefuseLine(int nLine, const std::string& strNumber) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nRefusedLine = nLine;
  m_strRefusal = strNumber;
}

std::vector<std::string> CUltimatePrinter::LabelLines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecLabelLines;
}

std::vector<std::string> CUltimatePrinter::Writes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecWrites;
}

void CUltimatePrinter::OnReceived(const std::string& strBytes) {
  // Logged before the base class scans it, so Writes shows the chunks as they arrived, however
  // they split lines.
  m_vecWrites.push_back(strBytes);
  CRequestScanningPrinter::OnReceived(strBytes);
}

CUltimatePrinter::TScan CUltimatePrinter::ScanRequest(std::string_view bytes) const {
  // Every byte belongs to some line: a line runs from here to its unescaped ";" CR LF.
  for (size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' || bytes[i - 1] != '\r' || bytes[i - 2] != ';') continue;
    if (i >= 3 && bytes[i - 3] == '\\') continue;
    const std::string strLine(bytes.substr(0, i - 1));
    // Only a line listed in m_mapValues, or "GetStatus;", is a query; any other line is a label
    // line.
    return {EScan::Request, i + 1, m_mapValues.count(strLine) || strLine == "GetStatus;" ? strLine : LABEL_LINE};
  }
  return {EScan::NeedMore};
}

std::string CUltimatePrinter::Answer(std::string_view request, const std::string& strKind) {
  const std::string strAck = std::string(1, ACK) + ";";
  // Checked first, so even "GetStatus;" can be withheld.
  if (m_setUnanswered.count(strKind)) return {};
  if (strKind == "GetStatus;") return strAck + m_strNumber + ";" + m_strText + ";\r\n";
  // "GetVersion;" answers ACK ";0000;2.4;1187" CR LF.
  if (strKind != LABEL_LINE) return strAck + "0000;" + m_mapValues[strKind] + "\r\n";
  // The index is taken before the line is stored, so the first label line is 0. The default -1
  // never matches, and a refused line is still recorded.
  const int nLine = static_cast<int>(m_vecLabelLines.size());
  m_vecLabelLines.emplace_back(request);
  if (nLine == m_nRefusedLine) return std::string(1, NAK) + ";" + m_strRefusal + ";Refused\r\n";
  return strAck + "0000;\r\n";
}
