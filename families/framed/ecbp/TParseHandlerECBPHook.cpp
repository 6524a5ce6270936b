/*
 * Registers the ECBP frame commands, each keyed by one command byte, and measures a frame once its
 * header has arrived. GetCommandLength sends ids outside FIRST_FRAME_COMMAND..LAST_FRAME_COMMAND
 * to the shared driver-marker measurement. For the other ids it finds the command byte, reads the
 * big-endian length field behind it and adds the frame overhead. Measuring the direct-download
 * command also starts the handler's direct download.
 */
#include "TParseHandlerECBPHook.h"

#include "TECBPPrinterHandlerClass.h"

namespace {

constexpr DWORD COMMAND_TYPE = 2;
constexpr DWORD FLAGS_CALL_BEFORE = FLAG_CALL_BEFORE | FLAG_AS_DATA;
constexpr DWORD FLAGS_CALL_AFTER = FLAG_CALL_AFTER | FLAG_AS_DATA;
constexpr DWORD FRAME_OVERHEAD = 4;  // command byte, length field, BCC

// One row per frame command: the registered id, its one-byte pattern, the call-before or
// call-after flags, and the function and parameter handed to AddCommand.
struct TFrameCommand {
  DWORD dwId;
  BYTE byPattern;
  DWORD dwFlags;
  DWORD dwFunction;
  DWORD dwFunctionParam;
};

const TFrameCommand g_aFrameCommands[] = {
    {2001, 0x50, FLAGS_CALL_BEFORE, 4001, 2001}, {2002, 0x9B, FLAGS_CALL_BEFORE, 4002, 2002},
    {2003, 0xA0, FLAGS_CALL_BEFORE, 4003, 2003}, {2005, 0xEE, FLAGS_CALL_BEFORE, 4005, 2005},
    {2006, 0xE8, FLAGS_CALL_BEFORE, 4006, 2006}, {2007, 0xDF, FLAGS_CALL_AFTER, 4007, 2007},
    {2008, 0x9F, FLAGS_CALL_BEFORE, 4008, 2008}, {2009, 0x58, FLAGS_CALL_BEFORE, 4009, 2009},
    {2010, 0xE3, FLAGS_CALL_BEFORE, 4010, 2010}, {2011, 0x57, FLAGS_CALL_BEFORE, 4011, 2011},
    {2012, 0x99, FLAGS_CALL_BEFORE, 4012, 2012}, {2013, 0x5B, FLAGS_CALL_BEFORE, 4013, 2013},
    {2014, 0x98, FLAGS_CALL_BEFORE, 4014, 2015}, {2015, 0x5A, FLAGS_CALL_BEFORE, 4015, 2015},
    {2016, 0x97, FLAGS_CALL_BEFORE, 4016, 2016}, {2017, 0x3A, FLAGS_CALL_BEFORE, 4017, 2017},
    {2018, 0x36, FLAGS_CALL_BEFORE, 4018, 2018},
};

}  // namespace

void TParseHandlerECBPHook::RegisterCommands() {
  RegisterShortDriverMarkers();
  for (const TFrameCommand& command : g_aFrameCommands)
    AddCommand(command.dwId, COMMAND_TYPE, command.dwFlags, command.dwFunction, command.dwFunctionParam,
               &command.byPattern, 1, 1);
}

bool TParseHandlerECBPHook::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                             DWORD& dwLength) {
  if (dwCommandId < FIRST_FRAME_COMMAND || dwCommandId > LAST_FRAME_COMMAND)
    return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
  const BYTE byPattern = GetCommand(dwCommandId)->m_abPattern[0];
  DWORD p = 0;
  while (p < dwAvailable && pData[p] != byPattern) ++p;
  // The length field must have arrived before it is read.
  if (p + 2 >= dwAvailable) return false;
  // The two bytes after the command byte, high byte first, plus the overhead: bytes 0x01 0x2C give
  // 300 + 4 = 304, added to what dwLength already holds.
  dwLength += static_cast<WORD>((pData[p + 1] << 8 | pData[p + 2]) + FRAME_OVERHEAD);
  if (dwCommandId == COMMAND_DIRECT_DOWNLOAD) m_pHandler->StartDirectDownload();
  return true;
}
