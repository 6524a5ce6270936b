#pragma once
// EasyPlug label printers: asked with "#!A1 #!X0#G", they answer with a status record whose
// eight-byte field carries a four-digit error code and a flag telling whether it is set. The
// handler looks the code up in the printer's error table, shows its message as the job text and
// refuses further job data while the printer reports an error.

#include "ParseHandler.h"
#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>

// Finds the last whole status record ('S', then 'A', 'M', 'F' and 'K' at offsets 5, 9, 16 and 23
// of a record of at least 40 bytes); the frame is its eight bytes behind the 'S'.
class CEasyPlugPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};

// The clear-all command "#!CA", passed on and followed by the driver's settings delay, and the
// driver's four markers, measured with at least 13 bytes at hand.
class TParseHandlerEasyPlug : public TParseHandler {
public:
  static constexpr DWORD COMMAND_CLEAR_ALL = 59;

  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};

// What one status field says.
enum EEasyPlugPrinterState : DWORD { EASYPLUG_STOP = 0, EASYPLUG_HOLD = 1, EASYPLUG_RUN = 2 };
struct TEasyPlugStatus {
  LONG nStatusCode = 0;
  std::wstring strJobText;
  EEasyPlugPrinterState eState = EASYPLUG_RUN;
};
// The error code of the field (its first four digits when index 6 is '1', else 0) looked up in
// the error table; a code without a row is an unknown error with status 100.
TEasyPlugStatus DecodeEasyPlugField(const std::string& strField);

class TEasyPlugPrinterHandlerClass : public TPortHandlerClass {
public:
  TEasyPlugPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetPacketDelay(DWORD dwKind, DWORD dwBytesSent) override;

  // One step of the exchange. pdwActivity (may be null) becomes ACTIVITY_PRINTER_ERROR on an
  // error when bDoneByState is set; then only a running printer counts as done.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwDone, DWORD* pdwActivity, bool bDoneByState);

private:
  std::unique_ptr<CPortCommunicator> m_pCommunicator;
};
