/*
 * Simulates a printer on a control-character protocol. ScanRequest measures each request from its
 * first byte, and Answer logs it in the conversation and returns the reply. Ring, SendStatus and
 * AcknowledgePage push unprompted bytes through SendRaw, which takes m_mutex before SendLocked.
 * Conversation and Packets hand out copies taken under the same mutex.
 */
#include "COTPrinter.h"

#include "AsciiControl.h"

#include <cstdio>
#include <cstring>

namespace {

// A data packet is SOH, 'D', a 4-byte length copied in host byte order, and then the data.
constexpr size_t PACKET_HEADER = 6;
constexpr size_t PAGE_REQUEST = 8;  // ENQ 'P' '1' dddd EOT
// Data equal to this is logged as "KEEPALIVE" and kept out of Packets.
const char KEEP_ALIVE[] = "~IGOFF;";

}  // namespace

std::string CCOTPrinter::Message(char chKind, const std::string& strContent) {
  return std::string(1, SOH) + chKind + strContent + EOT;
}

std::vector<std::string> CCOTPrinter::Conversation() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecConversation;
}

std::vector<std::string> CCOTPrinter::Packets() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecPackets;
}

void CCOTPrinter::SetInfo(const std::string& strFields) { SetLocked(m_strInfo, strFields); }
void CCOTPrinter::SetStatusText(const std::string& strStatus) { SetLocked(m_strStatus, strStatus); }
void CCOTPrinter::SetBufferSize(const std::string& strSize) { SetLocked(m_strBufferSize, strSize); }
void CCOTPrinter::SetRingAtStart(bool bRing) { SetLocked(m_bRingAtStart, bRing); }
void CCOTPrinter::SetAcknowledgePages(bool bAcknowledge) { SetLocked(m_bAcknowledgePages, bAcknowledge); }
void CCOTPrinter::SetAnswerEtb(bool bAnswer) { SetLocked(m_bAnswerEtb, bAnswer); }

void CCOTPrinter::SendRaw(const std::string& strBytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SendLocked(strBytes);
}

void CCOTPrinter::Ring() { SendRaw(std::string(1, BEL)); }

void CCOTPrinter::SendStatus(const std::string& strStatus) { SendRaw(Message('S', strStatus)); }

void CCOTPrinter::AcknowledgePage(int nPage) {
  char szPage[8] = {};
  // Adds 10000 before formatting, so page 7 becomes "10007": a '1' and then four digits.
  snprintf(szPage, sizeof(szPage), "%05d", 10000 + nPage);
  SendRaw(Message('P', szPage));
}

BOOL CCOTPrinter::StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                               LPBYTE pDocInfo) {
  // If the base start fails, FALSE comes back and no BEL is sent.
  if (!CRequestScanningPrinter::StartDocPort(port, pPrinterName, dwJobId, dwLevel, pDocInfo)) return FALSE;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The BEL goes out under the same lock as every other send.
  if (m_bRingAtStart) SendLocked(std::string(1, BEL));
  return TRUE;
}

CCOTPrinter::TScan CCOTPrinter::ScanRequest(std::string_view bytes) const {
  switch (bytes[0]) {
    case ENQ:
      if (bytes.size() < 2) return {EScan::NeedMore};
      // ENQ I, S and B are two bytes each; an ENQ followed by any other letter except 'P' is not a
      // request.
      if (bytes[1] == 'I' || bytes[1] == 'S' || bytes[1] == 'B') return {EScan::Request, 2, std::string("ENQ ") + bytes[1]};
      if (bytes[1] != 'P') return {};
      if (bytes.size() < PAGE_REQUEST) return {EScan::NeedMore};
      // The page request has a fixed 8 bytes; its digits are not checked.
      return {EScan::Request, PAGE_REQUEST, "PAGE"};
    case SOH: {
      if (bytes.size() < PACKET_HEADER) return {EScan::NeedMore};
      if (bytes[1] != 'D') return {};
      DWORD cbData = 0;
      memcpy(&cbData, bytes.data() + 2, sizeof(cbData));
      // Waits until all cbData data bytes have arrived.
      if (bytes.size() - PACKET_HEADER < cbData) return {EScan::NeedMore};
      return {EScan::Request, PACKET_HEADER + cbData, "DATA"};
    }
    // ETB, ETX and EM are single-byte requests.
    case ETB: return {EScan::Request, 1, "ETB"};
    case ETX: return {EScan::Request, 1, "ETX"};
    case EM: return {EScan::Request, 1, "EM"};
    default: return {};
  }
}

std::string CCOTPrinter::Answer(std::string_view request, const std::string& strKind) {
  if (strKind == "DATA") {
    const std::string strData(request.substr(PACKET_HEADER));
    if (strData == KEEP_ALIVE) {
      m_vecConversation.push_back("KEEPALIVE");
    } else {
      m_vecConversation.push_back("D:" + strData);
      m_vecPackets.push_back(strData);
    }
    return {};
  }
  if (strKind == "PAGE") {
    // The four page digits sit at offset 3, after ENQ, 'P' and '1'.
    const std::string strPage(request.substr(3, 4));
    m_vecConversation.push_back("P" + strPage);
    std::string strAnswer(1, ETB);
    // A page number is always answered with ETB, followed by "P1dddd" only when acknowledging is
    // on.
    if (m_bAcknowledgePages) strAnswer += Message('P', "1" + strPage);
    return strAnswer;
  }
  // Every other kind is logged under its name before it is answered.
  m_vecConversation.push_back(strKind);
  if (strKind == "ENQ I") return Message('I', m_strInfo);
  if (strKind == "ENQ S") return Message('S', m_strStatus);
  if (strKind == "ENQ B") return Message('B', m_strBufferSize);
  // With answering off, ETB is logged but gets no reply.
  if (strKind == "ETB") return m_bAnswerEtb ? std::string(1, ETB) : std::string();
  if (strKind == "ETX") return std::string(1, ACK);
  if (strKind == "EM") return std::string(1, EM);
  return {};
}
