/*
 * Simulates a printer that speaks a binary framed protocol. ScanRequest cuts each request out of
 * the incoming bytes by its length field and names its kind, and Answer turns that kind into a
 * reply frame built by Frame. Status commands are answered by Reply from the state the setters
 * store under the lock. The item list goes out one block per request: m_nNextBlock keeps the place
 * between an "item list" request and each "ack more" after it. Every frame carries a header
 * checksum and, when it has a payload, a CRC from Crc.
 */
#include "ClarityPrinter.h"

namespace {

constexpr unsigned char START = 0xA5;
constexpr unsigned char MARKER = 0xE4;
// A header is 10 bytes: start, kind, u16 length, u32 channel, marker and checksum (1+1+2+4+1+1),
// which is the layout Frame builds.
constexpr size_t HEADER = 10;

// Writes the low byte first, so 0x1234 becomes the bytes 0x34 0x12.
std::string U16(unsigned long dwValue) {
  return {static_cast<char>(dwValue & 0xFF), static_cast<char>((dwValue >> 8) & 0xFF)};
}
std::string U32(unsigned long dwValue) { return U16(dwValue & 0xFFFF) + U16(dwValue >> 16); }
// Reads nSize bytes little-endian from nAt and stops at the end of the view, so the high bytes of
// a field cut short stay zero.
unsigned long Field(std::string_view bytes, size_t nAt, size_t nSize) {
  unsigned long dwValue = 0;
  for (size_t i = 0; i < nSize && nAt + i < bytes.size(); ++i)
    dwValue |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[nAt + i])) << (8 * i);
  return dwValue;
}
// Each wchar_t is cut to 16 bits and written low byte first.
std::string Utf16(const std::wstring& strText) {
  std::string strBytes;
  for (wchar_t ch : strText) strBytes += U16(static_cast<unsigned short>(ch));
  return strBytes;
}

}  // namespace

// Shifts the bits of each byte into the remainder, highest bit first, and reduces by 0x11021
// whenever bit 16 is set. The remainder starts at 0, so a single 0x01 byte never reduces and
// yields 0x0001.
unsigned short CClarityPrinter::Crc(const std::string& strPayload) {
  unsigned long dwRemainder = 0;
  for (char ch : strPayload) {
    for (int nBit = 7; nBit >= 0; --nBit) {
      dwRemainder = (dwRemainder << 1) | ((static_cast<unsigned char>(ch) >> nBit) & 1);
      if (dwRemainder & 0x10000) dwRemainder ^= 0x11021;
    }
  }
  return static_cast<unsigned short>(dwRemainder);
}

std::string CClarityPrinter::Frame(unsigned char nKind, const std::string& strPayload, unsigned long dwChannel) {
  // The length counts the header, the payload and its 2-byte CRC. An empty payload gives exactly
  // 10 with no CRC, and the 6-byte job reply gives 18.
  const size_t nLength = HEADER + (strPayload.empty() ? 0 : strPayload.size() + 2);
  std::string strFrame = std::string(1, static_cast<char>(START)) + static_cast<char>(nKind) + U16(nLength) +
                         U32(dwChannel) + static_cast<char>(MARKER);
  // Sums the nine header bytes modulo 256 and appends the complement, so all ten header bytes add
  // up to 0xFF.
  unsigned char nSum = 0;
  for (char ch : strFrame) nSum = static_cast<unsigned char>(nSum + static_cast<unsigned char>(ch));
  strFrame += static_cast<char>(~nSum);
  // The CRC follows the payload, low byte first.
  if (!strPayload.empty()) strFrame += strPayload + U16(Crc(strPayload));
  return strFrame;
}

void CClarityPrinter::SetFlags(unsigned long dwFlags) { SetLocked(m_dwFlags, dwFlags); }
void CClarityPrinter::SetSuppliesXml(const std::string& strXml) { SetLocked(m_strSupplies, strXml); }
void CClarityPrinter::SetFaultsXml(const std::string& strXml) { SetLocked(m_strFaults, strXml); }
void CClarityPrinter::SetVersionXml(const std::string& strXml) { SetLocked(m_strVersion, strXml); }
void CClarityPrinter::SetCurrentJob(const TCurrentJob& job) { SetLocked(m_currentJob, job); }
void CClarityPrinter::SetCounters(const std::string& strData) { SetLocked(m_strCounters, strData); }
void CClarityPrinter::SetItemBlocks(const std::vector<std::wstring>& vecBlocks) {
  SetLocked(m_vecItemBlocks, vecBlocks);
}
void CClarityPrinter::SetRefuseJob(bool bRefuse) { SetLocked(m_bRefuseJob, bRefuse); }
void CClarityPrinter::SetAskBeforeAnswer(bool bAsk) { SetLocked(m_bAskBeforeAnswer, bAsk); }

// Counts requests that ScanRequest named "command N" for this number.
int CClarityPrinter::Commands(unsigned short wCommand) const {
  return RequestCount("command " + std::to_string(wCommand));
}

CClarityPrinter::TScan CClarityPrinter::ScanRequest(std::string_view bytes) const {
  if (static_cast<unsigned char>(bytes[0]) != START) return {};
  // Offsets 2 and 3 hold the length, so four bytes are needed before it can be read.
  if (bytes.size() < 4) return {EScan::NeedMore};
  const size_t nLength = Field(bytes, 2, 2);
  if (nLength < HEADER) return {};
  if (bytes.size() < nLength) return {EScan::NeedMore};
  const unsigned char nKind = static_cast<unsigned char>(bytes[1]);
  // The tag is the first two payload bytes; for a frame of only a header it reads whatever follows
  // or zero.
  const unsigned long dwTag = Field(bytes, HEADER, 2);
  std::string strKind = "job frame";
  // Order matters. Kinds 0x17 and 0x15 are acks only without a payload, and 0x13 is first checked
  // for its two tags. Any kind with bit 0x02 that matched nothing earlier is a job request, so
  // 0x17 with a payload or 0x13 with another tag lands there, while 0x15 with a payload is a "job
  // frame".
  if (nKind == 0x17 && nLength == HEADER)
    strKind = "ack";
  else if (nKind == 0x15 && nLength == HEADER)
    strKind = "ack more";
  else if (nKind == 0x47)
    strKind = "answer";
  else if (nKind == 0x13 && dwTag == 0x5001)
    strKind = "command " + std::to_string(Field(bytes, 18, 2));
  else if (nKind == 0x13 && dwTag == 0x5032)
    strKind = "item list";
  else if (nKind & 0x02)
    strKind = "job request";
  return {EScan::Request, nLength, strKind};
}

std::string CClarityPrinter::Answer(std::string_view request, const std::string& strKind) {
  // The reply that ends a job request: kind 0x13, payload u16 0 and u32 6.
  const std::string strJobReply = Frame(0x13, U16(0) + U32(6));
  // The command number is read from offset 18, as ScanRequest reads it.
  if (strKind.rfind("command ", 0) == 0) return Reply(static_cast<unsigned short>(Field(request, 18, 2)));
  if (strKind == "job request") {
    if (m_bRefuseJob) return Frame(0x1B, U16(0) + U32(6));
    // Sends a header-only 'C' frame on channel 0x2211; the job reply comes only when the "answer"
    // to it arrives.
    if (m_bAskBeforeAnswer) return Frame(0x43, "", 0x2211);
    return strJobReply;
  }
  if (strKind == "answer") return strJobReply;
  // A job frame gets a header-only 0x17 acknowledgement.
  if (strKind == "job frame") return Frame(0x17, "");
  if (strKind == "item list") {
    // An item-list request always restarts at block 0.
    m_nNextBlock = 0;
    return ItemBlock(m_nNextBlock++);
  }
  // Each "ack more" sends the next block; past the last block ItemBlock gives an empty reply.
  if (strKind == "ack more") return ItemBlock(m_nNextBlock++);
  return {};
}

// Every reply has tag 0x5002, six zero bytes, the echoed command, a u16 data length and the data.
// An unknown command gets empty data with length 0.
std::string CClarityPrinter::Reply(unsigned short wCommand) const {
  std::string strData;
  unsigned short wEcho = wCommand;
  switch (wCommand) {
    case 1: strData = U32(m_dwFlags); break;
    case 2: strData = m_strCounters; break;
    case 8: {
      const std::string strName = Utf16(m_currentJob.strName);
      // Carries the u32 byte length of the UTF-16 name, the name, eight zero bytes and then six
      // u16 date parts.
      strData = U32(strName.size()) + strName + std::string(8, '\0');
      for (unsigned short wPart : m_currentJob.awDate) strData += U16(wPart);
      break;
    }
    // Each XML text is preceded by its u16 byte length.
    case 4097: strData = U16(m_strFaults.size()) + m_strFaults; break;
    case 4101: strData = U16(m_strSupplies.size()) + m_strSupplies; break;
    case 4102: strData = U16(m_strVersion.size()) + m_strVersion; break;
    default: break;
  }
  return Frame(0x13, U16(0x5002) + std::string(6, '\0') + U16(wEcho) + U16(strData.size()) + strData);
}

// Every block's text ends with a ';' that marks the block's end; the first block says how many bytes
// the names of all blocks make, plus 2, and where its text starts.
std::string CClarityPrinter::ItemBlock(size_t nBlock) const {
  if (nBlock >= m_vecItemBlocks.size()) return {};
  const std::string strText = Utf16(m_vecItemBlocks[nBlock] + L";") + U16(0);
  // Blocks after the first go as kind 0x11 on channel 4, without the list header.
  if (nBlock > 0) return Frame(0x11, strText, 4);
  size_t nNames = 0;
  for (const std::wstring& strBlock : m_vecItemBlocks) nNames += strBlock.size();
  // For example, with the blocks L"AB" and L"C", nNames is 3 and the field is 2*3+2 = 8.
  return Frame(0x13, U16(0x5004) + std::string(6, '\0') + U32(2 * nNames + 2) + U16(0) + U16(0) + strText, 4);
}
