#pragma once
// The Mectec job stream: the driver's four markers, which are only swallowed, and the six field
// commands (TEXT_CMD:, COUNT_TEXT_CMD:, DATETIME_TEXT_CMD:, BARCODE_CMD:, GRAPHIC_CMD:, QUANTITY:),
// which are swallowed, kept and handed to the handler once they have passed.

#include "ParseHandler.h"

// The field commands' ids; each command's function is its id plus 1800.
constexpr DWORD MECTEC_TEXT = 200;
constexpr DWORD MECTEC_COUNT_TEXT = 201;
constexpr DWORD MECTEC_DATETIME_TEXT = 202;
constexpr DWORD MECTEC_BARCODE = 203;
constexpr DWORD MECTEC_GRAPHIC = 204;
constexpr DWORD MECTEC_QUANTITY = 205;
constexpr DWORD MECTEC_FUNCTION_OFFSET = 1800;

// The layout of a GRAPHIC_CMD: the data's length as five decimal characters at 38, the data at 50.
constexpr DWORD MECTEC_GRAPHIC_COUNT = 38;
constexpr int MECTEC_GRAPHIC_COUNT_DIGITS = 5;
constexpr DWORD MECTEC_GRAPHIC_DATA = 50;

class TParseHandlerMectec : public TParseHandler {
public:
  void RegisterCommands() override;
  // A command's length as far as the bytes that arrived tell it; false ("not yet") while they do
  // not hold the bytes its rule reads.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;

  // A graphic's length from its command: the decimal count at 38; 0 when it is negative or no
  // number. False when the command does not hold the count.
  static bool GraphicLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength);
};
