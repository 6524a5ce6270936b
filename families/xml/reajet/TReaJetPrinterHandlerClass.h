#pragma once
// The port handler of the REA JET coders and ink-jet printers (language ids 82 to 87). They speak
// REA-PI over a socket that the lower port monitor keeps: the handler writes its messages to the
// port in a socket envelope and reads the printer's bytes back. It polls the printer for the
// status application, carries out the REA-PI commands the driver embeds in the job, and answers
// the driver's status marker from the device status record.

#include "CReaJetMachine.h"
#include "TPortHandlerClassMachine.h"
#include "TReaJetDeviceStatus.h"

#include <optional>
#include <string>

class TParseHandlerReaJetHook;

class TReaJetPrinterHandlerClass : public TPortHandlerClassMachine<CReaJetMachine> {
public:
  TReaJetPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  bool AbandonExchanges() override;
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  // No status query during a job: "QVMGetStatus" answers what the status marker last set.
  DWORD IsStatusCheckNeeded(DWORD, BYTE) override { return 0; }
  // Every job is scanned for socket commands, whether it begins with a driver marker or not.
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD dwVersion) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  void SetCommunicator(CPortCommunicator& communicator) override;

  // The spooler job's text for a device status record.
  std::wstring BuildJobStatusText(const TReaJetDeviceStatus& record) const;

private:
  // The status marker: the device status record from the port.
  DWORD ReadDeviceStatus(DWORD* pdwResult);
  // One step of a socket command's chain.
  DWORD RunSocketCommand(DWORD dwFunction, DWORD dwParameter, DWORD* pdwResult);

  TParseHandlerReaJetHook* m_pReaJetHook;  // owned by the core as the parse handler
  // The report stored before a record of the printer stopping (waiting for its operator, or an
  // error); none while the printer goes on.
  std::optional<TStatusResult> m_reportBeforeStop;
};
