#pragma once
// EasyPlug label printers: asked with "#!A1 #!X0#G", they answer with a status record whose
// eight-byte field carries a four-digit error code and a flag telling whether it is set. The
// handler looks the code up in the printer's error table, shows its message as the job text and
// refuses further job data while the printer reports an error.

#include "ParseHandler.h"
#include "TDirectQueryHandlerClass.h"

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

// Status queries repeat the step until the printer answered or the exchange failed.
class TEasyPlugPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TEasyPlugPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // One step of the exchange. In a job-time poll (pdwActivity given) only a running printer counts
  // as done, and a stopped one sets *pdwActivity to ACTIVITY_PRINTER_ERROR.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;

private:
  bool m_bJobTimeRequest = false;  // the next request is the job-time one (without "#!P1")
};
