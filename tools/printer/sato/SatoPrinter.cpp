#include "SatoPrinter.h"

#include "AsciiControl.h"

#include <string_view>

namespace {

using namespace std::string_view_literals;


// The SOH queries of the settings tools; each is answered with its letters and a value.
constexpr std::string_view SETTING_QUERIES[] = {"MG", "ME", "SG", "HC", "FG", "EB", "GM", "IG",
                                                "H1", "H2", "H3", "H4", "H5", "FO"};

std::string Framed(const std::string& strText) { return STX + strText + ETX; }

// A frame of exactly nLength bytes: the text padded with blanks.
std::string FramedTo(std::string strText, size_t nLength) {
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

int CSatoPrinter::Requests(EQuery eQuery) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_anRequests.at(eQuery);
}

std::string CSatoPrinter::Status4Reply() const {
  // Job number, status letter, labels still to print and, in the long form, the job name.
  const std::string strShort = std::string("01") + m_chStatus4 + "000010";
  return Framed(m_bShortStatus4 ? strShort : strShort + "LABELS          ");
}

std::string CSatoPrinter::Status5Reply() const {
  // Length, kind, job id, separator, state digit, error letter, labels still to print.
  return Framed(std::string("0022ES*****,") + m_chState5 + m_chError5 + "000010");
}

std::string CSatoPrinter::AllParamsReply() const {
  std::string strText = "MODEL:CL4NX 203dpi\rMAIN FW Ver:" + m_strFirmware + "\rHead Count1:" + m_strHeadCount +
                        "\rLife Count:2500000\r";
  if (m_nBatteryHealth >= 0) strText += "BATT_REMAIN:80\rBATT_HEALTH:" + std::to_string(m_nBatteryHealth) + "\r";
  return Framed(strText);
}

size_t CSatoPrinter::Match(const std::string& strData, bool& bNeedMore) {
  struct TRequest {
    std::string_view bytes;
    EQuery eQuery;
  };
  static constexpr TRequest REQUESTS[] = {
      {"\x02\x01\x05*****\x03"sv, QUERY_STATUS5}, {"\x02\x01MD1\x03"sv, QUERY_MD},
      {"\x02\x01MD0\x03"sv, QUERY_MD},             {"\x02\x01SZ\x03"sv, QUERY_SZ},
      {"\x02" "0\x03"sv, QUERY_DOWNLOAD},          {"\x1bZ"sv, QUERY_LABEL_END},
      {"\x1b*F"sv, QUERY_CLEAR},                   {"\x1b" "FC"sv, QUERY_CLEAR},
      {"\x05"sv, QUERY_STATUS4},                   {"\x12PC"sv, QUERY_ALL_PARAMS},
      {"\x01SB"sv, QUERY_FIRMWARE_SB},             {"\x01SY"sv, QUERY_FIRMWARE_SY},
  };
  const std::string_view data = strData;
  bNeedMore = false;
  for (const TRequest& request : REQUESTS) {
    if (data.size() < request.bytes.size()) {
      if (request.bytes.substr(0, data.size()) == data) bNeedMore = true;
      continue;
    }
    if (data.substr(0, request.bytes.size()) != request.bytes) continue;
    ++m_anRequests[request.eQuery];
    switch (request.eQuery) {
      case QUERY_STATUS4:
        if (m_eProtocol == PROTOCOL_STATUS4) SendLocked(Status4Reply());
        break;
      case QUERY_STATUS5:
        if (m_eProtocol == PROTOCOL_STATUS5) SendLocked(Status5Reply());
        break;
      case QUERY_ALL_PARAMS:
        if (m_bKnowsAllParams) SendLocked(AllParamsReply());
        break;
      case QUERY_FIRMWARE_SB: SendLocked(FramedTo(m_strFirmware + " CL4NX", 52)); break;
      case QUERY_FIRMWARE_SY: SendLocked(FramedTo("CL4NX ( " + m_strFirmware + " )", 38)); break;
      case QUERY_MD: SendLocked(std::string("\x02\x01MD") + ACK + ETX); break;
      case QUERY_SZ: SendLocked(std::string("\x02\x01SZ") + ACK + ETX); break;
      case QUERY_CLEAR: m_bClearPending = true; break;
      case QUERY_DOWNLOAD: SendLocked(Framed(std::string("0") + m_chDownloadAnswer)); break;
      case QUERY_LABEL_END:
        if (m_bClearPending)
          SendLocked(Framed(std::string("F") + m_chClearAnswer));
        else if (m_bAckAfterLabels)
          SendLocked(std::string(1, ACK));
        m_bClearPending = false;
        break;
      default: break;
    }
    return request.bytes.size();
  }
  // SOH and two letters of a settings query.
  if (!data.empty() && data[0] == '\x01') {
    if (data.size() < 3) {
      bNeedMore = true;
      return 0;
    }
    for (std::string_view query : SETTING_QUERIES) {
      if (data.substr(1, 2) != query) continue;
      ++m_anRequests[QUERY_SETTING];
      SendLocked(Framed(std::string(query) + ":1"));
      return 3;
    }
  }
  return 0;
}

void CSatoPrinter::OnReceived(const std::string& strBytes) {
  m_strRequests += strBytes;
  // Label data between the requests is passed over; a request cut off at the end of this write is
  // kept until its rest arrives.
  size_t nPos = 0;
  while (nPos < m_strRequests.size()) {
    bool bNeedMore = false;
    const size_t nLength = Match(m_strRequests.substr(nPos), bNeedMore);
    if (nLength != 0) {
      nPos += nLength;
      continue;
    }
    if (bNeedMore) break;
    ++nPos;
  }
  m_strRequests.erase(0, nPos);
}
