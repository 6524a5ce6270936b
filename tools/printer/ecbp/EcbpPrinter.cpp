#include "EcbpPrinter.h"

#include "AsciiControl.h"

namespace {

// ACK and a reply frame around its data, with the block check.
std::string Reply(BYTE byCommand, const std::string& strData) {
  std::string strFrame = std::string(1, static_cast<char>(byCommand)) + static_cast<char>(strData.size() >> 8) +
                         static_cast<char>(strData.size() & 0xFF) + strData;
  char cBCC = 0;
  for (char c : strFrame) cBCC ^= c;
  return ACK + strFrame + cBCC;
}

std::string Cartridge(BYTE bySlot) {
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

void CEcbpPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  while (!m_strPending.empty()) {
    if (m_strPending[0] == ENQ || m_strPending[0] == ACK) {
      if (m_strPending[0] == ENQ) SendLocked(std::string(1, ACK));
      m_strPending.erase(0, 1);
      continue;
    }
    if (m_strPending.size() < 3) return;
    const size_t nFrame = 4 + (static_cast<BYTE>(m_strPending[1]) << 8 | static_cast<BYTE>(m_strPending[2]));
    if (m_strPending.size() < nFrame) return;  // the rest comes with the next write
    const std::string strFrame = m_strPending.substr(0, nFrame);
    m_strPending.erase(0, nFrame);
    SendLocked(Answer(strFrame));
  }
}

std::string CEcbpPrinter::Answer(const std::string& strFrame) {
  switch (static_cast<BYTE>(strFrame[0])) {
    case 0xDA: {
      std::string strData(1, static_cast<char>(m_vecAlerts.size()));
      for (WORD wAlert : m_vecAlerts) strData += std::string{static_cast<char>(wAlert >> 8), static_cast<char>(wAlert)};
      return Reply(0xD2, strData);
    }
    case 0xDB: return Reply(0x91, std::string(2, '\0') + m_strJob);
    case 0x56: return Reply(0x56, std::string("\x00\x00\x01\x2C", 4));  // 300 prints
    case 0xBF: return Cartridge(strFrame.size() > 3 ? static_cast<BYTE>(strFrame[3]) : 0);
    default:
      m_vecJobFrames.push_back(strFrame);
      return std::string(1, ACK);
  }
}
