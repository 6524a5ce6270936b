/*
 * Simulates a printer that answers each fixed status request with its two stored field lines and a
 * fixed third line. SetField changes a field under m_mutex; ScanRequest finds requests and Answer
 * builds the reply from the current fields.
 */
#include "DodoPrinter.h"

#include "AsciiControl.h"

namespace {

const std::string STATUS_REQUEST = "^HS\r\n";

}  // namespace

// A ready printer: communication settings, label length, formats in the buffer and so on, with
// every flag clear.
CDodoPrinter::CDodoPrinter()
    : m_avecLines{{"030", "0", "0", "1245", "000", "0", "0", "0", "000", "0", "0", "0"},
                  {"001", "0", "0", "0", "0", "2", "4", "0", "00000000", "1", "000"}} {}

void CDodoPrinter::SetField(int nLine, size_t nField, const std::string& strValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // at() throws std::out_of_range for a field past the line's end; nLine is used as given.
  m_avecLines[nLine].at(nField) = strValue;
}

int CDodoPrinter::Requests() const { return RequestCount(STATUS_REQUEST); }

CDodoPrinter::TScan CDodoPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
}

std::string CDodoPrinter::Answer(std::string_view, const std::string&) {
  std::string strReply;
  for (const auto& vecFields : m_avecLines) {
    strReply += STX;
    // Commas go only between fields.
    for (size_t i = 0; i < vecFields.size(); ++i) strReply += (i ? "," : "") + vecFields[i];
    strReply += std::string{ETX, '\r', '\n'};
  }
  return strReply + STX + "1234,0" + ETX + "\r\n";
}
