/*
 * Builds the simulated Anser printer's replies. ScanRequest recognizes a frame by its zero header
 * and function code and measures it from its length field, and Reply picks the answer by the
 * command byte at offset 11. Fixed commands are answered from state set through the setters; any
 * other frame is recorded as a job frame and answered with acceptance or the scripted refusal
 * codes. Frame and CData build the reply bytes so each field sits at its offset in the whole
 * frame.
 */
#include "AnserPrinter.h"

namespace {

constexpr size_t MIN_FRAME = 12;
constexpr BYTE FUNCTION_CODE = 0x64;

std::string BigEndian(DWORD dwValue, size_t nSize) {
  std::string strBytes;
  // Writes the low nSize bytes of dwValue, most significant first; for example, 300 with size 2
  // gives 01 2C.
  for (size_t i = nSize; i-- > 0;) strBytes += static_cast<char>(dwValue >> (8 * i));
  return strBytes;
}

// A reply frame around its data (01, the command code, the rest).
std::string Frame(const std::string& strData) {
  // The length field counts the bytes after it, which are the unit, the function, the data count
  // and the data, so it is the data size plus 4. The data count covers the data alone: 4 data
  // bytes give length 8, count 4 and a 14-byte frame.
  return std::string(4, '\0') + BigEndian(static_cast<DWORD>(strData.size() + 4), 2) + std::string(1, '\0') +
         static_cast<char>(FUNCTION_CODE) + BigEndian(static_cast<DWORD>(strData.size()), 2) + strData;
}

// Data of n bytes with the fields put at their frame offsets.
struct CData {
  explicit CData(size_t nSize) : m_strData(nSize, '\0') {}
  CData& Put(size_t nFrameOffset, const std::string& strBytes) {
    // The data begins at frame offset 10, so frame offset n is data index n minus 10; for example,
    // Put(18, "A1") fills data bytes 8 and 9, and a field that fits leaves the size unchanged.
    m_strData.replace(nFrameOffset - 10, strBytes.size(), strBytes);
    return *this;
  }
  std::string m_strData;
};

}  // namespace

void CAnserPrinter::SetAlarms(BYTE byFirst, BYTE bySecond) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_abyAlarms[0] = byFirst;
  m_abyAlarms[1] = bySecond;
}

void CAnserPrinter::SetSelectedJob(const std::string& strJob) { SetLocked(m_strJob, strJob); }

void CAnserPrinter::SetInk(BYTE byHead, BYTE byLevel, WORD wVolumeMl, const std::string& strName) {
  // Only the low bit picks the slot, so head 2 sets head 0's ink.
  SetLocked(m_aInk[byHead & 1], TInk{byLevel, wVolumeMl, strName});
}

void CAnserPrinter::SetPrintingLines(BYTE byLines) { SetLocked(m_byPrintingLines, byLines); }

void CAnserPrinter::RefuseJobFrames(const std::vector<BYTE>& vecCodes) { SetLocked(m_vecRefusal, vecCodes); }

std::vector<std::string> CAnserPrinter::JobFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecJobFrames;
}

CAnserPrinter::TScan CAnserPrinter::ScanRequest(std::string_view bytes) const {
  // Fewer than MIN_FRAME bytes cannot yet show the header, the function code and the command byte,
  // so the scan asks for more before judging them.
  if (bytes.size() < MIN_FRAME) return {EScan::NeedMore};
  if (bytes.substr(0, 4) != std::string_view("\0\0\0\0", 4) || static_cast<BYTE>(bytes[7]) != FUNCTION_CODE)
    return {};  // not a frame start: print data the printer takes as it is
  // The whole frame is 6 bytes longer than its length field says; for example, length 00 08 makes
  // a 14-byte frame. The kind is the command byte in decimal, such as "66" for 0x42.
  const size_t nFrame = 6 + (static_cast<BYTE>(bytes[4]) << 8 | static_cast<BYTE>(bytes[5]));
  if (bytes.size() < nFrame) return {EScan::NeedMore};  // the rest comes with the next write
  return {EScan::Request, nFrame, std::to_string(static_cast<BYTE>(bytes[11]))};
}

std::string CAnserPrinter::Answer(std::string_view request, const std::string&) { return Reply(std::string(request)); }
std::string CAnserPrinter::Reply(const std::string& strFrame) {
  const BYTE byCommand = static_cast<BYTE>(strFrame[11]);
  // The 16-bit value right after the command byte, or 0 when the frame ends before it.
  const WORD wValue = strFrame.size() > 13 ? static_cast<WORD>(static_cast<BYTE>(strFrame[12]) << 8 |
                                                               static_cast<BYTE>(strFrame[13]))
                                           : 0;
  switch (byCommand) {
    case 0x7F:
      return Frame(std::string("\x01\x7F", 2) + static_cast<char>(m_abyAlarms[0]) + static_cast<char>(m_abyAlarms[1]));
    case 0x42:  // model "A1", firmware 2.4.0.17
      return Frame(CData(50).Put(10, "\x01\x42").Put(18, "A1").Put(20, std::string("\x02\x04\x00\x11", 4)).m_strData);
    case 0x86: {
      // The head is the low bit of the byte after the command, or 0 when that byte is absent; the
      // reply echoes it, and the 4-byte value at offset 25 differs by head.
      const BYTE byHead = strFrame.size() > 12 ? static_cast<BYTE>(strFrame[12]) & 1 : 0;
      const TInk& ink = m_aInk[byHead];
      return Frame(CData(557)
                       .Put(10, std::string("\x01\x86", 2) + static_cast<char>(byHead) + '\x01' +
                                    static_cast<char>(ink.byLevel))
                       .Put(25, BigEndian(4711 + byHead, 4))
                       .Put(53, BigEndian(ink.wVolumeMl, 2))
                       .Put(55, ink.strName)
                       .Put(311, "ANSER-INK")
                       .m_strData);
    }
    case 0x45: {  // one 68-byte record a printing line: batch count, total count, throughput
      if (m_byPrintingLines == 0) return Frame(std::string("\x01\x45\x00", 3));
      // Each printing line adds one 68-byte record after the three leading bytes, so 2 lines give
      // 139 data bytes; only the first record's fields are filled and the rest stay zero.
      CData data(3 + 68u * m_byPrintingLines);
      data.Put(10, std::string("\x01\x45", 2) + static_cast<char>(m_byPrintingLines));
      return Frame(data.Put(29, BigEndian(120, 4)).Put(33, BigEndian(98765, 4)).Put(41, BigEndian(60, 4)).m_strData);
    }
    default:
      break;
  }
  // Only command 0x20 with value 0x0215 reports the selected job; 0x20 with any other value falls
  // through and counts as a job frame.
  if (byCommand == 0x20 && wValue == 0x0215)
    return Frame(CData(260).Put(10, "\x01\x20\x02\x15").Put(14, m_strJob).m_strData);
  m_vecJobFrames.push_back(strFrame);
  // The refusal list is not cleared here, so every job frame gets the same codes until
  // RefuseJobFrames is called again.
  if (m_vecRefusal.empty()) return Frame("\x01O");
  std::string strRefusal = "\x01\x31";
  for (BYTE byCode : m_vecRefusal) strRefusal += static_cast<char>(byCode);
  return Frame(strRefusal);
}
