/*
 * Works in two modes. After a header announces a file size, the raw bytes that follow are taken as
 * data and acknowledged once per 2048-byte block or at the file's end. Otherwise requests are STX
 * frames, sized from their command and length bytes. Each request is logged as a readable event
 * and answered with a fixed reply, a result reply or a status record.
 */
#include "MacsaPrinter.h"

#include "AsciiControl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t BLOCK_SIZE = 2048;
// This result is used for "final" requests once the queued results are used up.
constexpr SHORT FINAL_DONE = -15;

// The memcpy reads unaligned values in the host's byte order.
template <class T>
T ReadAt(std::string_view bytes, size_t nOffset) {
  T value{};
  memcpy(&value, bytes.data() + nOffset, sizeof(T));
  return value;
}

template <class T>
void WriteAt(std::string& strBytes, size_t nOffset, T value) {
  memcpy(&strBytes[nOffset], &value, sizeof(T));
}

// Zero bytes are shown as "\0", so zero-padded names remain visible in event text.
std::string Shown(std::string_view name) {
  std::string strShown;
  for (char ch : name) strShown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
  return strShown;
}

// A reply of the form STX, 06, command, 00, a 16-bit result, 00 00, ETX.
std::string ResultReply(char chCommand, SHORT nResult) {
  // The 16-bit result is written at offset 4.
  std::string strReply = {STX, 0x06, chCommand, 0x00, 0x00, 0x00, 0x00, 0x00, ETX};
  WriteAt(strReply, 4, nResult);
  return strReply;
}

}  // namespace

void CMacsaPrinter::SetStatus(const TStatusRecord& record) { SetLocked(m_Status, record); }

void CMacsaPrinter::SetStatusReplyLength(size_t cbLength) { SetLocked(m_cbStatusReply, cbLength); }

void CMacsaPrinter::QueueFinalResults(const std::vector<SHORT>& vecResults) {
  SetLocked(m_dqFinalResults, std::deque<SHORT>(vecResults.begin(), vecResults.end()));
}

void CMacsaPrinter::SetLoadedMessage(const std::string& strName) { SetLocked(m_strLoadedMessage, strName); }

std::vector<std::string> CMacsaPrinter::Events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecEvents;
}

void CMacsaPrinter::ClearEvents() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecEvents.clear();
}

CMacsaPrinter::TScan CMacsaPrinter::ScanRequest(std::string_view bytes) const {
  if (m_cbFileLeft != 0) {
    // The file's bytes are no frames: a block is whole at 2048 bytes or at the file's end.
    const size_t cbBlock = std::min(BLOCK_SIZE - m_cbBlockDone, m_cbFileLeft);
    // A shorter write is taken whole, and m_cbBlockDone carries the partial block over to the next
    // write.
    return {EScan::Request, std::min(cbBlock, bytes.size()), "data"};
  }
  if (bytes[0] != STX) return {};
  // Four bytes are needed, since the 'A' case reads bytes[3].
  if (bytes.size() < 4) return {EScan::NeedMore};
  const BYTE nLength = static_cast<BYTE>(bytes[1]);
  const char chCommand = bytes[2];
  auto Sized = [&](size_t cbFrame, const char* pszKind) -> TScan {
    if (bytes.size() < cbFrame) return {EScan::NeedMore};
    return {EScan::Request, cbFrame, pszKind};
  };
  if (chCommand == 'p' && nLength == 2) return Sized(5, "status");
  if (chCommand == 'p' && nLength == 4) return Sized(7, "direct status");
  // A length byte n gives an n+3 byte frame; the status frame, with length 2, is 5 bytes.
  if (chCommand == 'a') return Sized(nLength + 3u, "header");
  if (chCommand == char(0x81) && nLength == 6) return Sized(9, "end");
  if (chCommand == 'W') return Sized(nLength + 3u, "select");
  if (chCommand == '9' && nLength == 0x1E) return Sized(33, "clock");
  if (chCommand == '-') return Sized(nLength + 3u, "final");
  if (chCommand == 'A' && nLength == 4 && bytes[3] == 0x01) {
    if (bytes.size() < 6) return {EScan::NeedMore};
    // The frame is the 16-bit count at offset 4 plus 7 bytes, so a count of 10 gives 17 bytes.
    return Sized(ReadAt<WORD>(bytes, 4) + 7u, "command");
  }
  return {};
}

std::string CMacsaPrinter::Answer(std::string_view request, const std::string& strKind) {
  if (strKind == "data") {
    m_vecEvents.push_back("data " + std::to_string(request.size()));
    m_cbFileLeft -= request.size();
    m_cbBlockDone += request.size();
    // No reply is sent mid-block; the acknowledgement comes at a full block or at the file's end.
    if (m_cbBlockDone < BLOCK_SIZE && m_cbFileLeft != 0) return {};
    m_cbBlockDone = 0;
    m_vecEvents.push_back("ack");
    return ResultReply(char(0x81), 0);
  }
  if (strKind == "status") {
    m_vecEvents.push_back("status");
    // The reply is built at least 58 bytes long so the record at offset 14 fits. It is then cut to
    // the configured length, and ETX goes over the last kept byte, so a shorter length truncates
    // the record.
    std::string strReply(std::max<size_t>(m_cbStatusReply, 14 + 44), '\0');
    strReply[0] = STX;
    strReply[2] = 'p';
    const size_t r = 14;  // the record
    WriteAt(strReply, r + 0, m_Status.adwLevels[0]);
    WriteAt(strReply, r + 4, m_Status.adwLevels[1]);
    strReply[r + 15] = static_cast<char>(m_Status.nState);
    WriteAt(strReply, r + 16, m_Status.adwLevels[2]);
    WriteAt(strReply, r + 20, m_Status.adwLevels[3]);
    WriteAt(strReply, r + 24, m_Status.wError);
    WriteAt(strReply, r + 40, m_Status.dwBits);
    strReply.resize(m_cbStatusReply);
    strReply.back() = ETX;
    return strReply;
  }
  if (strKind == "header") {
    // The frame holds the file size at offset 4 and the name from offset 12 up to its last byte.
    const size_t cbName = request.size() - 13;
    m_cbFileLeft = ReadAt<DWORD>(request, 4);
    m_cbBlockDone = 0;
    m_vecEvents.push_back("header " + Shown(request.substr(12, cbName)) + " " + std::to_string(m_cbFileLeft));
    return std::string("\x02\x02" "a\x00\x03", 5);
  }
  if (strKind == "end") {
    m_vecEvents.push_back("end");
    return ResultReply(char(0x81), 0);
  }
  if (strKind == "select") {
    // The name runs from offset 4 up to the frame's last byte and becomes the loaded message that
    // direct status reports.
    m_strLoadedMessage = request.substr(4, request.size() - 5);
    m_vecEvents.push_back("select " + Shown(m_strLoadedMessage));
    return std::string("\x02\x02" "W\x00\x03", 5);
  }
  if (strKind == "clock") {
    DWORD adwValues[7];
    for (size_t i = 0; i < 7; ++i) adwValues[i] = ReadAt<DWORD>(request, 4 + 4 * i);
    // Value 3 is not logged; values 1, 2, 3, x, 4, 5, 6 give "clock 1.2.3 4:5:6".
    m_vecEvents.push_back("clock " + std::to_string(adwValues[0]) + "." + std::to_string(adwValues[1]) + "." +
                          std::to_string(adwValues[2]) + " " + std::to_string(adwValues[4]) + ":" +
                          std::to_string(adwValues[5]) + ":" + std::to_string(adwValues[6]));
    return std::string("\x02\x06" "9\x00\x00\x00\x00\x00\x03", 9);
  }
  if (strKind == "final") {
    m_vecEvents.push_back("final " + Shown(request.substr(16, request.size() - 17)));
    SHORT nResult = FINAL_DONE;
    // Queued results are used in order, one per request.
    if (!m_dqFinalResults.empty()) {
      nResult = m_dqFinalResults.front();
      m_dqFinalResults.pop_front();
    }
    return ResultReply('-', nResult);
  }
  if (strKind == "command") {
    m_vecEvents.push_back("command " + std::to_string(request.size()));
    return std::string("\x02\x04" "A\x01\x01\x00\x00\x03", 8);
  }
  // A direct status request: the loaded message's name at 46, in 16 bytes.
  m_vecEvents.push_back("direct status");
  std::string strReply(79, '\0');
  memcpy(&strReply[0], "\x02\x04p\x01", 4);
  // At most 16 bytes are copied; a shorter name leaves the rest of its field zero.
  memcpy(&strReply[46], m_strLoadedMessage.data(), std::min<size_t>(m_strLoadedMessage.size(), 16));
  strReply.back() = ETX;
  return strReply;
}
