/*
 * Simulates a Sato label printer. ScanRequest splits incoming bytes into requests by matching a
 * fixed table, then the SOH settings queries, and tags each with its EQuery as a decimal string.
 * Answer turns that tag back into a reply built from the fields the setters change. One reply
 * depends on an earlier request: a clear is answered only at the next label end.
 */
#include "SatoPrinter.h"

#include "AsciiControl.h"

#include <string_view>

namespace {

using namespace std::string_view_literals;

// The SOH queries of the settings tools; each is answered with its letters and a value.
constexpr std::string_view SETTING_QUERIES[] = {"MG", "ME", "SG", "HC", "FG", "EB", "GM", "IG",
                                                "H1", "H2", "H3", "H4", "H5", "FO"};

// Wraps text in STX and ETX, so a reply is two bytes longer than its text.
std::string Framed(const std::string& strText) { return STX + strText + ETX; }

// A frame of exactly nLength bytes: the text padded with blanks.
std::string FramedTo(std::string strText, size_t nLength) {
  // Pads with blanks or cuts to nLength - 2, so the frame is exactly nLength bytes; 52 leaves 50
  // bytes of text.
  strText.resize(nLength - 2, ' ');
  return Framed(strText);
}

}  // namespace

void CSatoPrinter::SetProtocol(EProtocol eProtocol) { SetLocked(m_eProtocol, eProtocol); }

void CSatoPrinter::SetStatus4(char chLetter, bool bShort) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chStatus4 = chLetter;
  m_bShortStatus4 = bShort;
}

void CSatoPrinter::SetStatus5(char chState, char chError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chState5 = chState;
  m_chError5 = chError;
}

void CSatoPrinter::SetKnowsAllParams(bool bKnows) { SetLocked(m_bKnowsAllParams, bKnows); }

void CSatoPrinter::SetFirmware(const std::string& strFirmware) { SetLocked(m_strFirmware, strFirmware); }

void CSatoPrinter::SetHeadCount(const std::string& strMillimetres) { SetLocked(m_strHeadCount, strMillimetres); }

void CSatoPrinter::SetBatteryHealth(int nGrade) { SetLocked(m_nBatteryHealth, nGrade); }

void CSatoPrinter::SetAckAfterLabels(bool bAck) { SetLocked(m_bAckAfterLabels, bAck); }

void CSatoPrinter::SetClearAnswers(char chClear, char chDownload) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chClearAnswer = chClear;
  m_chDownloadAnswer = chDownload;
}

std::string CSatoPrinter::Status4Reply() const {
  // Job number, status letter, labels still to print and, in the long form, the job name.
  const std::string strShort = std::string("01") + m_chStatus4 + "000010";
  return Framed(m_bShortStatus4 ? strShort : strShort + "LABELS          ");
}

// The text is 12 + 2 + 6 = 20 bytes, so the frame is 22, the length its leading "0022" gives.
std::string CSatoPrinter::Status5Reply() const {
  // Length, kind, job id, separator, state digit, error letter, labels still to print.
  return Framed(std::string("0022ES*****,") + m_chState5 + m_chError5 + "000010");
}

std::string CSatoPrinter::AllParamsReply() const {
  std::string strText = "MODEL:CL4NX 203dpi\rMAIN FW Ver:" + m_strFirmware + "\rHead Count1:" + m_strHeadCount +
                        "\rLife Count:2500000\r";
  // The battery lines appear only for a grade of 0 or more, so the default -1 leaves them out.
  if (m_nBatteryHealth >= 0) strText += "BATT_REMAIN:80\rBATT_HEALTH:" + std::to_string(m_nBatteryHealth) + "\r";
  return Framed(strText);
}

namespace {

struct TSatoRequest {
  std::string_view bytes;
  CSatoPrinter::EQuery eQuery;
};
// The first match in this order wins. Escapes are split ("\x02" "0", "\x1b" "FC") because 0, F and
// C are hex digits and would otherwise be read into the escape as one byte.
constexpr TSatoRequest SATO_REQUESTS[] = {
    {"\x02\x01\x05*****\x03"sv, CSatoPrinter::QUERY_STATUS5}, {"\x02\x01MD1\x03"sv, CSatoPrinter::QUERY_MD},
    {"\x02\x01MD0\x03"sv, CSatoPrinter::QUERY_MD},             {"\x02\x01SZ\x03"sv, CSatoPrinter::QUERY_SZ},
    {"\x02" "0\x03"sv, CSatoPrinter::QUERY_DOWNLOAD},          {"\x1bZ"sv, CSatoPrinter::QUERY_LABEL_END},
    {"\x1b*F"sv, CSatoPrinter::QUERY_CLEAR},                   {"\x1b" "FC"sv, CSatoPrinter::QUERY_CLEAR},
    {"\x05"sv, CSatoPrinter::QUERY_STATUS4},                   {"\x12PC"sv, CSatoPrinter::QUERY_ALL_PARAMS},
    {"\x01SB"sv, CSatoPrinter::QUERY_FIRMWARE_SB},             {"\x01SY"sv, CSatoPrinter::QUERY_FIRMWARE_SY},
};

// The count key and the scan's kind are the same decimal string, such as "4" for
// QUERY_FIRMWARE_SY; Answer parses it back with std::stoi.
std::string Kind(CSatoPrinter::EQuery eQuery) { return std::to_string(eQuery); }

}  // namespace

int CSatoPrinter::Requests(EQuery eQuery) const { return RequestCount(Kind(eQuery)); }

CSatoPrinter::TScan CSatoPrinter::ScanRequest(std::string_view data) const {
  bool bNeedMore = false;
  for (const TSatoRequest& request : SATO_REQUESTS) {
    // Data that is the start of a longer request may still become it, so the scan keeps looking
    // for a complete shorter match and, failing one, asks for more; STX SOH alone may still turn
    // into Status5, MD or SZ.
    if (data.size() < request.bytes.size()) {
      if (request.bytes.substr(0, data.size()) == data) bNeedMore = true;
      continue;
    }
    if (data.substr(0, request.bytes.size()) == request.bytes)
      return {EScan::Request, request.bytes.size(), Kind(request.eQuery)};
  }
  // SOH and two letters of a settings query.
  if (!data.empty() && data[0] == SOH) {
    // SOH "SB" and "SY" were matched in the table, so they never count as settings. SOH followed
    // by fewer than two letters waits; SOH with two unlisted letters falls through.
    if (data.size() < 3) return {EScan::NeedMore};
    for (std::string_view query : SETTING_QUERIES)
      if (data.substr(1, 2) == query) return {EScan::Request, 3, Kind(QUERY_SETTING)};
  }
  // NeedMore only while some table entry could still match.
  return {bNeedMore ? EScan::NeedMore : EScan::NoRequest};
}

std::string CSatoPrinter::Answer(std::string_view request, const std::string& strKind) {
  switch (static_cast<EQuery>(std::stoi(strKind))) {
    // Only the status request of the set protocol is answered; the other gets an empty answer.
    case QUERY_STATUS4: return m_eProtocol == PROTOCOL_STATUS4 ? Status4Reply() : std::string();
    case QUERY_STATUS5: return m_eProtocol == PROTOCOL_STATUS5 ? Status5Reply() : std::string();
    case QUERY_ALL_PARAMS: return m_bKnowsAllParams ? AllParamsReply() : std::string();
    case QUERY_FIRMWARE_SB: return FramedTo(m_strFirmware + " CL4NX", 52);
    case QUERY_FIRMWARE_SY: return FramedTo("CL4NX ( " + m_strFirmware + " )", 38);
    case QUERY_MD: return std::string("\x02\x01MD") + ACK + ETX;
    case QUERY_SZ: return std::string("\x02\x01SZ") + ACK + ETX;
    // A clear gets no answer at once; it sets a flag that the next ESC "Z" answers.
    case QUERY_CLEAR: m_bClearPending = true; return {};
    case QUERY_DOWNLOAD: return Framed(std::string("0") + m_chDownloadAnswer);
    // Echoes the two letters: SOH "MG" gets STX "MG:1" ETX.
    case QUERY_SETTING: return Framed(std::string(request.substr(1, 2)) + ":1");
    case QUERY_LABEL_END: {
      std::string strAnswer;
      // After a clear, the label end answers STX "F", the clear letter and ETX (STX "FN" ETX by
      // default) instead of ACK. The flag is reset either way, so a second label end gets ACK or
      // nothing.
      if (m_bClearPending)
        strAnswer = Framed(std::string("F") + m_chClearAnswer);
      else if (m_bAckAfterLabels)
        strAnswer = std::string(1, ACK);
      m_bClearPending = false;
      return strAnswer;
    }
    default: return {};
  }
}
