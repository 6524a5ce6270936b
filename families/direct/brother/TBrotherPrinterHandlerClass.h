#pragma once
// Brother label printers: they answer ESC 'i' 'S' with a 32-byte status block whose two
// error-information bytes name what stops the printer. The handler turns the set bits into status
// numbers and an "Error - " job text, and refuses further job data while an error is reported.

#include "ParseHandler.h"
#include "TDirectQueryHandlerClass.h"

#include <string>

// Finds the last whole status block: 0x80, its size 0x20, 'B' and '0' at offset 5; the frame is
// its two error-information bytes (offsets 8 and 9).
class CBrotherPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};

// The driver's four markers, measured with at least 13 bytes at hand.
class TParseHandlerBrother : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};

// The job text of the two error bytes ("Error - ..., ..." or empty when no bit is set); each set bit
// also becomes the block's next status number (the first twelve fit), and the first one its status
// code while that is still 0.
std::wstring DecodeBrotherErrors(BYTE byError1, BYTE byError2, TPrinterStatus* pStatus);

// Status queries take one step per call, as the job-time polls do.
class TBrotherPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TBrotherPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;

  // One step of the exchange; pdwActivity (may be null) becomes ACTIVITY_PRINTER_ERROR on an error.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // Sets the job text of the error bytes; false (and printer state 0) when the printer reports one.
  bool DecodeErrors(BYTE byError1, BYTE byError2, TPrinterStatus* pStatus, DWORD& dwPrinterState);

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;
};
