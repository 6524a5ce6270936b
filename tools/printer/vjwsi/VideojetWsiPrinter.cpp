/*
 * Simulates a printer that exchanges frames whose numbers are written as base-100 digit bytes
 * offset from ZERO. ScanRequest uses the length in a frame's header to cut one whole frame from
 * the incoming bytes. It tags each frame with its two letters, or with "job " and the letters for
 * job frames. Answer passes the frame to Reply, which records job frames or builds a reply frame
 * through Frame from the state the setters store under m_mutex.
 */
#include "VideojetWsiPrinter.h"

#include "AsciiControl.h"

namespace {

constexpr BYTE ZERO = 0x1C;
constexpr BYTE DIRECTION_JOB = 0x11;
constexpr BYTE DIRECTION_REPLY = 0x12;
constexpr size_t HEADER = 9;
constexpr size_t FRAME_EXTRA = 12;

std::string Digit(unsigned nDigit) { return std::string(1, static_cast<char>(ZERO + nDigit)); }
// Writes nValue as nCount base-100 digits, most significant first: Digits(4210, 2) gives ZERO+42
// then ZERO+10. Higher digits that do not fit are dropped.
std::string Digits(unsigned nValue, int nCount) {
  std::string strDigits(static_cast<size_t>(nCount), static_cast<char>(ZERO));
  for (int i = nCount - 1; i >= 0; --i, nValue /= 100) strDigits[i] = static_cast<char>(ZERO + nValue % 100);
  return strDigits;
}
// A text field is its length as one digit followed by the text itself.
std::string Text(const std::string& strText) { return Digit(static_cast<unsigned>(strText.size())) + strText; }
unsigned DigitAt(std::string_view strFrame, size_t nAt) { return static_cast<BYTE>(strFrame[nAt] - ZERO); }

}  // namespace

// The frame is SOH, two zero digits, the letters, the direction, the data length in two digits,
// STX, the data and ETX. The trailer is the byte sum of all of these, taken modulo 10000 so it
// fits two digits. The fixed parts add up to FRAME_EXTRA bytes.
std::string CVideojetWsiPrinter::Frame(const std::string& strLetters, BYTE byDirection, const std::string& strData) {
  std::string strFrame(1, SOH);
  strFrame.append(Digits(0, 2)).append(strLetters).append(1, static_cast<char>(byDirection));
  strFrame.append(Digits(static_cast<unsigned>(strData.size()), 2)).append(1, STX).append(strData).append(1, ETX);
  unsigned nSum = 0;
  for (char ch : strFrame) nSum += static_cast<BYTE>(ch);
  return strFrame + Digits(nSum % 10000, 2);
}

std::string CVideojetWsiPrinter::Cells(const std::string& strText) {
  std::string strCells;
  // Each character becomes three zero digits and then its byte value as two digits, so 'A' gives
  // 0, 0, 0, 0, 65.
  for (char ch : strText) strCells += Digits(0, 3) + Digits(static_cast<BYTE>(ch), 2);
  return strCells;
}

void CVideojetWsiPrinter::SetStatusValues(const std::vector<WORD>& vecValues) { SetLocked(m_vecStatus, vecValues); }

void CVideojetWsiPrinter::SetCartridgeDigits(BYTE byInk, BYTE bySolvent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_byInk = byInk;
  m_bySolvent = bySolvent;
}

void CVideojetWsiPrinter::SetMessage(const std::string& strMessage) { SetLocked(m_strMessage, strMessage); }

void CVideojetWsiPrinter::RefuseJobFrames(const std::set<std::string>& setLetters) {
  SetLocked(m_setRefused, setLetters);
}

std::vector<std::string> CVideojetWsiPrinter::JobFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecJobFrames;
}

int CVideojetWsiPrinter::Requests(const std::string& strLetters) const { return RequestCount(strLetters); }

CVideojetWsiPrinter::TScan CVideojetWsiPrinter::ScanRequest(std::string_view bytes) const {
  // Bytes before a frame start are print data the printer takes as they are.
  const TScan start = ScanFixed(bytes, std::string{SOH} + Digits(0, 2), "");
  if (start.eScan != EScan::Request) return start;
  // The length digits sit at bytes 6 and 7 inside the HEADER bytes, so the whole header must
  // arrive before the length can be read.
  if (bytes.size() < HEADER) return {EScan::NeedMore};
  // A frame with 150 data bytes has the digits 1 and 50 here, which gives 12 + 100 + 50 = 162
  // bytes.
  const size_t nFrame = FRAME_EXTRA + DigitAt(bytes, 6) * 100 + DigitAt(bytes, 7);
  if (bytes.size() < nFrame) return {EScan::NeedMore};  // the rest comes with the next write
  // Status queries are counted by their letters, job frames apart from them.
  const std::string strLetters(bytes.substr(3, 2));
  return {EScan::Request, nFrame, static_cast<BYTE>(bytes[5]) == DIRECTION_JOB ? "job " + strLetters : strLetters};
}

std::string CVideojetWsiPrinter::Answer(std::string_view request, const std::string&) {
  return Reply(std::string(request));  // an unknown query gets no answer
}
std::string CVideojetWsiPrinter::Reply(const std::string& strFrame) {
  const std::string strLetters = strFrame.substr(3, 2);
  if (static_cast<BYTE>(strFrame[5]) == DIRECTION_JOB) {
    m_vecJobFrames.push_back(strFrame);
    // The job frame is stored for JobFrames before it is answered. The answer is "Z0" for letters
    // in the refused set and "Z1" otherwise, and neither carries data.
    return Frame(m_setRefused.count(strLetters) ? "Z0" : "Z1", DIRECTION_REPLY, "");
  }
  if (strLetters == "C2") {
    // Per cartridge: its part number, ink type, a volume, serial number, lot, expiry date and the
    // emptiness digit; then fields the monitor does not read.
    const std::string strData = Digits(0, 3) + Text("V410-D") + Text("MEK BLACK") + Digits(0, 3) + Digits(750, 5) +
                                Text("48213077") + Text("LOT 4471") + Text("31/12/2027") + Digit(m_byInk) +
                                Text("V706-D") + Text("55190342") + Text("LOT 1180") + Text("30/06/2027") +
                                Digit(m_bySolvent) + Text("") + Text("") + Text("") + Digits(0, 3) + Digits(0, 5) +
                                Text("") + Digits(0, 5) + Digit(0);
    return Frame("C2", DIRECTION_REPLY, strData);
  }
  if (strLetters == "C1") return Frame("C1", DIRECTION_REPLY, "WSI-1620 v5.012");
  if (strLetters == "S1") {
    std::string strData;
    // Each value takes two digits, so values up to 9999 come through whole; 300 gives 3 then 0.
    for (WORD wValue : m_vecStatus) strData += Digits(wValue, 2);
    return Frame("S1", DIRECTION_REPLY, strData);
  }
  // The reply data is the message length as one digit, then one cell for each character.
  if (strLetters == "M1")
    return Frame("M1", DIRECTION_REPLY, Digit(static_cast<unsigned>(m_strMessage.size())) + Cells(m_strMessage));
  if (strLetters == "B5")  // two batch counters, then the print and the product counter
    return Frame("B5", DIRECTION_REPLY, Digits(4210, 5) + Digits(4188, 5) + Digits(182340, 5) + Digits(190211, 5));
  return {};
}
