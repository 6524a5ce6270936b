/*
 * Splits the coder's byte stream into message frames, graphic heads, raw graphic data and the
 * quantity frame, logs each as an event and answers each with a checksummed acknowledgement. A
 * graphic head pops the next expected length into m_cbGraphic. The next scan then takes that many
 * bytes plus two checksum characters as raw data, whatever they hold, and Answer resets it to 0.
 */
#include "MectecPrinter.h"

#include "AsciiControl.h"

namespace {

// The sum of the bytes modulo 256 in two upper-case hexadecimal digits.
std::string Checksum(std::string_view bytes) {
  // Only the low byte of the sum is kept. Example: "0A3B" sums 0x30+0x41+0x33+0x42 = 0xE6, giving
  // "E6".
  static const char DIGITS[] = "0123456789ABCDEF";
  unsigned nSum = 0;
  for (char ch : bytes) nSum += static_cast<unsigned char>(ch);
  return {DIGITS[(nSum >> 4) & 0xF], DIGITS[nSum & 0xF]};
}

std::string Ack(const std::string& strCode) {
  const std::string strCovered = "0A" + strCode;
  // The checksum covers "0A" and the code but not the leading ACK.
  return std::string{ACK} + strCovered + Checksum(strCovered) + CR;
}

// A frame's text between STX and its checksum, and whether the checksum is right.
std::string Checked(std::string_view frame, std::string_view& body) {
  // Drops STX in front and the two checksum characters plus CR behind, and compares the checksum
  // with the two characters just before CR.
  body = frame.substr(1, frame.size() - 4);
  return Checksum(body) == frame.substr(frame.size() - 3, 2) ? "" : " BAD CHECKSUM";
}

}  // namespace

void CMectecPrinter::ExpectGraphics(const std::vector<size_t>& vecLengths) {
  SetLocked(m_dqGraphics, std::deque<size_t>(vecLengths.begin(), vecLengths.end()));
}

std::vector<std::string> CMectecPrinter::Events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecEvents;
}

CMectecPrinter::TScan CMectecPrinter::ScanRequest(std::string_view bytes) const {
  if (m_cbGraphic != 0) {
    // Nothing is taken until the whole graphic and its two checksum characters have come.
    if (bytes.size() < m_cbGraphic + 2) return {EScan::NeedMore};
    return {EScan::Request, m_cbGraphic + 2, "graphic data"};
  }
  if (bytes[0] != STX) return {};
  const size_t nEnd = bytes.find(CR);
  if (nEnd == std::string_view::npos) return {EScan::NeedMore};
  const std::string_view frame = bytes.substr(0, nEnd + 1);
  if (frame.substr(1, 6) == "0090C9") return {EScan::Request, frame.size(), "0090"};
  if (frame.substr(1, 6) == "00C0D3") return {EScan::Request, frame.size(), "00C0"};
  if (frame.substr(1, 6) == "03BT2N") return {EScan::Request, frame.size(), "graphic"};
  if (frame.substr(1, 3) == "01B") return {EScan::Request, frame.size(), "quantity"};
  // Frames beginning "00A", "00D", "00B" or "00E" are message frames. The length check keeps
  // frame[3] and the checksum positions in range.
  if (frame.size() >= 7 && frame.substr(1, 2) == "00" && std::string_view("ADBE").find(frame[3]) != std::string_view::npos)
    return {EScan::Request, frame.size(), "frame"};
  return {};
}

std::string CMectecPrinter::Answer(std::string_view request, const std::string& strKind) {
  std::string_view body;
  if (strKind == "0090" || strKind == "00C0") {
    m_vecEvents.push_back(strKind);
    return Ack(strKind.substr(1, 2));
  }
  if (strKind == "frame") {
    const std::string strCheck = Checked(request, body);
    // The text after "00" and the frame letter, with line feeds shown as '|' so the event stays on
    // one line.
    std::string strLines(body.substr(3));
    for (char& ch : strLines)
      if (ch == LF) ch = '|';
    m_vecEvents.push_back(std::string(1, body[2]) + " " + strLines + strCheck);
    return Ack(std::string("0") + body[2]);
  }
  if (strKind == "graphic") {
    const std::string strCheck = Checked(request, body);
    m_vecEvents.push_back("graphic " + std::string(body.substr(6)) + strCheck);
    // With no length queued, m_cbGraphic stays 0 and no graphic data is awaited.
    if (!m_dqGraphics.empty()) {
      m_cbGraphic = m_dqGraphics.front();
      m_dqGraphics.pop_front();
    }
    return Ack("3B");
  }
  if (strKind == "graphic data") {
    const std::string_view data = request.substr(0, m_cbGraphic);
    m_vecEvents.push_back("graphic data " + std::to_string(data.size()) +
                          (Checksum(data) == request.substr(m_cbGraphic) ? "" : " BAD CHECKSUM"));
    m_cbGraphic = 0;
    return Ack("3B");
  }
  // Every remaining kind, which here is only "quantity", is logged with its whole body.
  const std::string strCheck = Checked(request, body);
  m_vecEvents.push_back("quantity " + std::string(body) + strCheck);
  return Ack("1B");
}
