#pragma once
// The port handler of the Hitachi ink-jet coders: language id 31 speaks a serial protocol, 44
// Modbus over TCP. For 44 the status query reads thirteen input registers into the status block.
// For both, the driver puts a marker behind each command of the job, at which the handler reads
// the printer's answer to the command and aborts the job when it is missing or not positive.

#include "direct/TDirectQueryHandlerClass.h"

class THitachiPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  static constexpr DWORD CHECK_MS = 5000;
  static constexpr DWORD CHECK_READS = 20;
  static constexpr DWORD CHECK_BUFFER_SIZE = 1024;

  THitachiPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // The command check (mode 6): the printer's answer to the command before the marker.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  // The register poll of Modbus/TCP; the serial protocol has no status query.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // The thirteen registers of the reply into the block; false, and nothing changed, for a reply
  // that is not the one to the register request.
  static bool CopyRegisters(const std::string& strReply, TPrinterStatus* pStatus);

protected:
  void StartExchange(CPortCommunicator& communicator) override;

private:
  // Reads the answer, accumulating, until it is whole: false when it did not come whole in time.
  bool ReadCommandAnswer(std::string& strAnswer);
};
