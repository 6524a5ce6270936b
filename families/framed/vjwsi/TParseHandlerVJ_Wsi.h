#pragma once
// The WSI job stream: the driver's short marker set and the WSI job frames (direction 0x11) the
// driver puts into the job. Each frame goes to the printer as it is; the handler then waits for the
// printer's acknowledgement of it.

#include "ParseHandler.h"

class TParseHandlerVJ_Wsi : public TParseHandler {
public:
  // The job frames by command letters; each id is also its function parameter.
  static constexpr DWORD FRAME_M5 = 300;
  static constexpr DWORD FRAME_M6 = 301;
  static constexpr DWORD FRAME_M1 = 302;
  static constexpr DWORD FRAME_U6 = 303;
  static constexpr DWORD FRAME_U3 = 304;
  static constexpr DWORD FRAME_U2 = 305;
  static constexpr DWORD FRAME_L1 = 306;
  static constexpr DWORD FRAME_L2 = 307;
  static constexpr DWORD FRAME_M3 = 308;
  // The embedded-command function of every job frame.
  static constexpr DWORD FUNCTION_WSI_FRAME = 1000;

  void RegisterCommands() override;
  // Frames: 8 while fewer than 8 bytes are there, else the whole frame (12 + its data length);
  // markers: the driver-marker rule.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
  // A laser file's data end before the next ESC, as in the Leonardo job stream.
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
