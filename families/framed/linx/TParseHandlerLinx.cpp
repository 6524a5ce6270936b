#include "TParseHandlerLinx.h"

#include "AsciiControl.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD NO_LENGTH_FIELD = 0;
constexpr DWORD CHECKSUM_LENGTH = 1;
// The driver markers the family registers.
constexpr DWORD FIRST_MARKER = 1;
constexpr DWORD LAST_MARKER = 4;
constexpr DWORD MARKER_MINIMUM_BYTES = 6;

// A command's layout in the job data: a fixed length, or a 16-bit little-endian field at
// dwFieldOffset plus dwLength; the bytes needed before the length can be told; whether doubled ESC
// bytes inside it lengthen it.
struct TCommandLayout {
  TLinxJobCommand command;
  DWORD dwLength;
  DWORD dwFieldOffset;  // NO_LENGTH_FIELD: the length is fixed
  DWORD dwMinimumBytes;
  bool bCountsEscapes;
};

const TCommandLayout g_aCommands[] = {
    {{601, 0x1B, L"Delete message"}, 23, NO_LENGTH_FIELD, 23, true},
    {{602, 0x19, L"Download message"}, 7, 4, 6, true},
    {{603, 0x1E, L"Select message"}, 24, NO_LENGTH_FIELD, 24, true},
    {{604, 0x1D, L"Update remote field"}, 8, 3, 5, true},
    {{605, 0x11, L"Start printing"}, 6, NO_LENGTH_FIELD, 0, false},
    {{606, 0x12, L"Stop printing"}, 6, NO_LENGTH_FIELD, 0, false},
    {{607, 0x20, L"Set print mode"}, 15, NO_LENGTH_FIELD, 0, true},
    {{608, 0x0D, nullptr}, 13, NO_LENGTH_FIELD, 0, true},
    {{609, 0x25, L"Set photocell mode"}, 7, NO_LENGTH_FIELD, 0, true},
    {{610, 0x65, L"Set speed"}, 11, NO_LENGTH_FIELD, 0, true},
    {{611, 0x09, L"Set mirror print"}, 14, NO_LENGTH_FIELD, 0, true},
    {{612, 0x15, nullptr}, 8, 5, 7, false},
    {{613, 0x16, nullptr}, 7, NO_LENGTH_FIELD, 0, true},
    {{614, 0x17, nullptr}, 24, NO_LENGTH_FIELD, 0, true},
    {{615, 0x99, L"Set Compatibility Mapping"}, 10, NO_LENGTH_FIELD, 0, true},
    {{616, 0x8C, L"Set print count"}, 26, NO_LENGTH_FIELD, 0, true},
    {{617, 0x62, L"Set Inter Print Delay"}, 0, NO_LENGTH_FIELD, 0, false},
    {{618, 0x0B, L"Set reverse print"}, 14, NO_LENGTH_FIELD, 0, true},
    {{619, 0x03, L"Set Raster Pitch"}, 10, NO_LENGTH_FIELD, 0, true},
    {{620, 0x05, L"Set Print Delay"}, 10, NO_LENGTH_FIELD, 0, true},
    {{621, 0xA1, L"Set Metric Units"}, 10, NO_LENGTH_FIELD, 0, true},
};

// The order the commands are registered in.
constexpr DWORD REGISTRATION_ORDER[] = {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611,
                                        618, 617, 619, 620, 621, 612, 613, 614, 616, 615};
static_assert(std::size(REGISTRATION_ORDER) == std::size(g_aCommands));

const TCommandLayout* FindLayout(DWORD dwId) {
  auto layout = std::find_if(std::begin(g_aCommands), std::end(g_aCommands),
                             [dwId](const TCommandLayout& l) { return l.command.dwId == dwId; });
  return layout != std::end(g_aCommands) ? layout : nullptr;
}

}  // namespace

const TLinxJobCommand* TParseHandlerLinx::FindLinxCommand(DWORD dwId) {
  const TCommandLayout* pLayout = FindLayout(dwId);
  return pLayout ? &pLayout->command : nullptr;
}

void TParseHandlerLinx::RegisterCommands() {
  // The markers all reach the handler's function 2, the status request marker too: the handler
  // runs its job protocol around the job data on them.
  RegisterShortDriverMarkers();
  for (DWORD dwId : REGISTRATION_ORDER) {
    const TLinxJobCommand& command = FindLayout(dwId)->command;
    // The frame's start; the delete command's byte is ESC, which the frame doubles.
    std::string strPattern = {static_cast<char>(ESC), static_cast<char>(STX), static_cast<char>(command.byCommand)};
    if (command.byCommand == ESC) strPattern += static_cast<char>(ESC);
    AddCommand(dwId, dwId == COMMAND_SET_INTER_PRINT_DELAY ? COMMAND_TYPE_WITH_DATA : 2, FLAG_CALL_AFTER | FLAG_AS_DATA,
               FUNCTION_LINX, dwId, strPattern.data(), static_cast<int>(strPattern.size()), 1);
  }
}

bool TParseHandlerLinx::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  const TCommandLayout* pLayout = FindLayout(dwCommandId);
  if (!pLayout) {
    if (dwCommandId < FIRST_MARKER || dwCommandId > LAST_MARKER) return true;
    return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, MARKER_MINIMUM_BYTES);
  }
  if (dwAvailable < pLayout->dwMinimumBytes) return false;
  DWORD dwCommand = pLayout->dwLength;
  if (pLayout->dwFieldOffset != NO_LENGTH_FIELD)
    dwCommand += pData[pLayout->dwFieldOffset] | (pData[pLayout->dwFieldOffset + 1] << 8);
  // The download waits for the whole message before it is measured.
  if (dwCommandId == 602 && dwAvailable < dwCommand) return false;
  if (pLayout->bCountsEscapes) {
    // An ESC inside the data is sent doubled; the walk stops at the end of the data seen so far.
    for (DWORD i = 1; i < dwCommand && i + 1 < dwAvailable; ++i)
      if (pData[i - 1] != ESC && pData[i] == ESC && pData[i + 1] == ESC) ++dwCommand;
  }
  dwLength = dwCommand;
  return true;
}

bool TParseHandlerLinx::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  for (DWORD i = 0; i + 1 < dwAvailable; ++i) {
    if (pData[i] != ESC || pData[i + 1] != ETX) continue;
    const DWORD dwEnd = i + 2 + CHECKSUM_LENGTH;
    // Until its checksum has come, ESC ETX is held back, so the next data does not start behind it.
    dwLength = dwEnd <= dwAvailable ? dwEnd : i;
    return dwEnd <= dwAvailable;
  }
  // A last ESC may begin the terminator.
  dwLength = dwAvailable > 0 && pData[dwAvailable - 1] == ESC ? dwAvailable - 1 : dwAvailable;
  return false;
}
