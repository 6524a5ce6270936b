#include "LinxPrinter.h"

#include "AsciiControl.h"

namespace {

constexpr size_t NAME_LENGTH = 16;

std::string U32(DWORD dwValue) {
  return {static_cast<char>(dwValue), static_cast<char>(dwValue >> 8), static_cast<char>(dwValue >> 16),
          static_cast<char>(dwValue >> 24)};
}

// A name in its 16-byte field, padded with zero bytes.
std::string Name(const std::string& strName) {
  std::string strField = strName.substr(0, NAME_LENGTH);
  strField.resize(NAME_LENGTH, '\0');
  return strField;
}

// The frame at nPos (which holds ESC STX) with its length; 0 while its end has not come, npos when
// it is no frame (an ESC followed by anything but ESC or ETX).
size_t FrameLength(std::string_view strData, size_t nPos) {
  for (size_t i = nPos + 2; i < strData.size(); ++i) {
    if (strData[i] != ESC) continue;
    if (i + 1 >= strData.size()) return 0;
    if (strData[i + 1] == ESC) {
      ++i;  // a doubled ESC is one data byte
    } else if (strData[i + 1] == ETX) {
      return i + 2 < strData.size() ? i + 3 - nPos : 0;  // ESC ETX and the checksum
    } else {
      return std::string::npos;
    }
  }
  return 0;
}

}  // namespace

void CLinxPrinter::SetStatus(const TStatus& status) { SetLocked(m_status, status); }

void CLinxPrinter::SetPrintState(BYTE byState) { SetLocked(m_byPrintState, byState); }

void CLinxPrinter::SetStopDelay(int nStatusReplies) { SetLocked(m_nStopDelay, nStatusReplies); }

void CLinxPrinter::SetCurrentMessage(const std::string& strName) { SetLocked(m_strCurrentMessage, strName); }

void CLinxPrinter::SetFirmware(const std::string& strVersion) { SetLocked(m_strFirmware, strVersion); }

void CLinxPrinter::SetBatchCount(DWORD dwCount) { SetLocked(m_dwBatchCount, dwCount); }

void CLinxPrinter::SetConsumables(const TConsumables& consumables) { SetLocked(m_consumables, consumables); }

void CLinxPrinter::Refuse(BYTE byCommand, BYTE byPStatus, BYTE byCStatus) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapRefusals[byCommand] = {byPStatus, byCStatus};
}

void CLinxPrinter::Accept(BYTE byCommand) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapRefusals.erase(byCommand);
}

std::vector<CLinxPrinter::TFrame> CLinxPrinter::Frames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecFrames;
}

std::string CLinxPrinter::CommandBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string strCommands;
  for (const TFrame& frame : m_vecFrames) strCommands += static_cast<char>(frame.byCommand);
  return strCommands;
}

BYTE CLinxPrinter::PrintState() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_byPrintState;
}

CLinxPrinter::TScan CLinxPrinter::ScanRequest(std::string_view bytes) const {
  const TScan start = ScanFixed(bytes, std::string{ESC, STX}, "");
  if (start.eScan != EScan::Request) return start;
  const size_t nLength = FrameLength(bytes, 0);
  if (nLength == 0) return {EScan::NeedMore};  // the rest comes with the next write
  if (nLength == std::string::npos) return {};
  return {EScan::Request, nLength, std::to_string(static_cast<BYTE>(bytes[2]))};
}

std::string CLinxPrinter::Answer(std::string_view request, const std::string&) {
  TFrame frame;
  frame.strBytes = std::string(request);
  frame.byCommand = static_cast<BYTE>(frame.strBytes[2]);
  return Handle(frame);
}
std::string CLinxPrinter::Handle(const TFrame& frame) {
  m_vecFrames.push_back(frame);
  const BYTE byCommand = frame.byCommand;
  // The delete command's byte is ESC, which the coder echoes doubled like any ESC it sends.
  const std::string strEcho = byCommand == ESC ? std::string{ESC, ESC} : std::string(1, static_cast<char>(byCommand));
  std::string strReply;
  auto refusal = m_mapRefusals.find(byCommand);
  if (refusal != m_mapRefusals.end()) {
    strReply = {ESC, NAK, static_cast<char>(refusal->second.byPStatus), static_cast<char>(refusal->second.byCStatus)};
    strReply += strEcho;
  } else {
    strReply = {ESC, ACK, static_cast<char>(m_status.byPStatus), static_cast<char>(m_status.byCStatus)};
    strReply += strEcho + ReplyData(byCommand);
  }
  strReply += {ESC, ETX};
  BYTE bySum = 0;
  for (size_t i = 1; i < strReply.size(); ++i)
    if (strReply[i] != ESC) bySum += static_cast<BYTE>(strReply[i]);
  strReply += static_cast<char>(static_cast<BYTE>(0x100 - bySum));
  return strReply;
}

std::string CLinxPrinter::ReplyData(BYTE byCommand) {
  switch (byCommand) {
    case COMMAND_STATUS: {
      // A coder that was told to stop reports "waiting" for a while before it is idle.
      if (m_byPrintState == PRINT_STATE_WAITING && m_nWaitingReplies-- <= 0) m_byPrintState = PRINT_STATE_IDLE;
      return std::string{static_cast<char>(m_status.byJetState), static_cast<char>(m_byPrintState)} +
             U32(m_status.dwMask);
    }
    case COMMAND_STOP_PRINTING:
      m_nWaitingReplies = m_nStopDelay;
      m_byPrintState = m_nStopDelay > 0 ? PRINT_STATE_WAITING : PRINT_STATE_IDLE;
      return {};
    case COMMAND_START_PRINTING:
      m_byPrintState = PRINT_STATE_PRINTING;
      return {};
    case COMMAND_EXTRA_STATUS:
      return U32(0) + U32(m_status.dwExtra);
    case COMMAND_ENHANCED_STATUS:
      return U32(m_status.dwEnhanced1) + U32(m_status.dwEnhanced2);
    case COMMAND_CURRENT_MESSAGE:
      return Name(m_strCurrentMessage);
    case COMMAND_FIRMWARE:
      // The controller's hardware and boot versions and serial number, then the software version.
      return Name("CJ400 rev C") + std::string("\x01\x07", 2) + U32(400231) + Name(m_strFirmware);
    case COMMAND_BATCH_COUNT:
      return U32(m_dwBatchCount);
    case COMMAND_RECENT_CONSUMABLES: {
      // Product count, the ink and solvent used since the last change (ml), service times, the jet
      // run time, then the time left on the ink and on the solvent.
      const TConsumables& c = m_consumables;
      return U32(c.dwProducts) + U32(412) + U32(389) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) +
             U32(c.dwJetRunSeconds) + U32(0) + U32(0) + U32(0) + U32(c.dwInkSeconds) + U32(c.dwSolventSeconds);
    }
    default:
      return {};
  }
}
