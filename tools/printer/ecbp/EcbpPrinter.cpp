/*
 * Simulates a coder that frames each reply as ACK, command byte, two-byte length, data and an XOR
 * check byte. ScanRequest splits input into lone ENQ or ACK bytes and whole frames. ReplyTo
 * answers the status commands from m_vecAlerts, m_strJob and fixed data, recording every other
 * frame in m_vecJobFrames.
 */
#include "EcbpPrinter.h"

#include "AsciiControl.h"

namespace {

// ACK and a reply frame around its data, with the block check.
std::string Reply(BYTE byCommand, const std::string& strData) {
  std::string strFrame = std::string(1, static_cast<char>(byCommand)) + static_cast<char>(strData.size() >> 8) +
                         static_cast<char>(strData.size() & 0xFF) + strData;
  char cBCC = 0;
  // The check byte XORs command, length and data bytes; the leading ACK is outside it.
  for (char c : strFrame) cBCC ^= c;
  return ACK + strFrame + cBCC;
}

std::string Cartridge(BYTE bySlot) {
  // Slot 0 gets 59 bytes, any other slot 54, filled with spaces around the fixed fields.
  std::string strData(bySlot == 0 ? 59 : 54, ' ');
  strData.replace(2, 10, bySlot == 0 ? "INK-000017" : "SOL-000023");
  strData[12] = 7;   // July
  strData[13] = 27;  // 2027
  strData.replace(16, 6, bySlot == 0 ? "V4201D" : "V7201D");
  return Reply(0xBF, strData);
}

}  // namespace

void CEcbpPrinter::SetAlerts(const std::vector<WORD>& vecAlerts) { SetLocked(m_vecAlerts, vecAlerts); }

void CEcbpPrinter::SetJob(const std::string& strJob) { SetLocked(m_strJob, strJob); }

std::vector<std::string> CEcbpPrinter::JobFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecJobFrames;
}

CEcbpPrinter::TScan CEcbpPrinter::ScanRequest(std::string_view bytes) const {
  // ENQ and ACK come alone; every other byte begins a frame whose length follows it.
  if (bytes[0] == ENQ || bytes[0] == ACK) return {EScan::Request, 1, std::string(1, bytes[0])};
  if (bytes.size() < 3) return {EScan::NeedMore};
  // Command byte, two length bytes high first, the data and one check byte: a length of 00 02
  // makes a 6-byte frame.
  const size_t nFrame = 4 + (static_cast<BYTE>(bytes[1]) << 8 | static_cast<BYTE>(bytes[2]));
  if (bytes.size() < nFrame) return {EScan::NeedMore};  // the rest comes with the next write
  return {EScan::Request, nFrame, std::to_string(static_cast<BYTE>(bytes[0]))};
}

std::string CEcbpPrinter::Answer(std::string_view request, const std::string&) {
  if (request[0] == ENQ) return std::string(1, ACK);
  if (request[0] == ACK) return {};
  return ReplyTo(std::string(request));
}
std::string CEcbpPrinter::ReplyTo(const std::string& strFrame) {
  switch (static_cast<BYTE>(strFrame[0])) {
    case 0xDA: {
      // Alert count in one byte, then each alert high byte first.
      std::string strData(1, static_cast<char>(m_vecAlerts.size()));
      for (WORD wAlert : m_vecAlerts) strData += std::string{static_cast<char>(wAlert >> 8), static_cast<char>(wAlert)};
      return Reply(0xD2, strData);
    }
    case 0xDB: return Reply(0x91, std::string(2, '\0') + m_strJob);
    case 0x56: return Reply(0x56, std::string("\x00\x00\x01\x2C", 4));  // 300 prints
    // The slot is the frame's first data byte, or 0 for a frame too short to have one.
    case 0xBF: return Cartridge(strFrame.size() > 3 ? static_cast<BYTE>(strFrame[3]) : 0);
    default:
      // Recorded whole, check byte included.
      m_vecJobFrames.push_back(strFrame);
      return std::string(1, ACK);
  }
}
