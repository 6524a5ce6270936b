#pragma once
// The Clarity job stream: the driver's short marker set, the job's own Clarity frames (which the
// handler answers and waits on while the job runs) and the two item commands: the item list the
// job needs, and the block of item data that is sent only when the printer lacks one of them.

#include "ParseHandler.h"

class TParseHandlerVJ_Clarity : public TParseHandler {
 public:
  static constexpr DWORD COMMAND_ACK_FRAME = 301;  // an acknowledgement frame A5 17 0A
  static constexpr DWORD COMMAND_FRAME = 300;      // any frame
  static constexpr DWORD COMMAND_ITEM_LIST = 16;   // ESC # # 0x10, u16 length, '|'-separated names
  static constexpr DWORD COMMAND_ITEM_DATA = 17;   // ESC # # 0x11, u32 length, the item data
  // The embedded-command functions of the family.
  static constexpr DWORD FUNCTION_FRAME = 1000;
  static constexpr DWORD FUNCTION_ITEM_LIST = 11;
  static constexpr DWORD FUNCTION_ITEM_DATA = 12;

  void RegisterCommands() override;
  // Markers and the item list: 6 bytes to tell, then the u16 length's bytes behind the 6. Item
  // data: 8 bytes to tell, then the 8-byte head, with the data too when they are not to be sent.
  // Frames: 4 bytes to tell, then the frame's own length, at least its 10-byte header.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;

  // 0 after the item-list check found every item of the job on the printer: the item data are
  // removed from the job.
  DWORD m_bSendItemData = 1;
};
