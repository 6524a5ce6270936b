#pragma once
// The port handler of the DCP printers: DCP (21) and DCPLCIJ (92) speak XML envelopes, DCPL (91)
// laser markers JSON-RPC. Its status comes from CDCPMachine. Job-stream commands run on a
// communicator of their own: after an XML envelope command the printer's CmdOK or CmdFailed is
// read; the laser dialect's JSON commands are sent one at a time and their answers checked, with
// StoreImageData, ModifySelectedJob and the driver's port switch treated specially.

#include "CDCPMachine.h"
#include "TPortHandlerClassMachine.h"

#include <memory>
#include <string>

// Where the laser dialect's job-command sequencing stands.
enum class EDCPCommandState : DWORD {
  Idle = 0,
  JobQueryPending = 1,  // a StoreImageData command waits for the printer's selected job
  PortSwitched = 2,     // an NGPCL payload went out over the re-opened port
  SameJob = 3,          // the printer's selected job is the stored image's
  OtherJob = 4,         // another job (or none) is selected
  ModifyDropped = 5,    // a ModifySelectedJob command is swallowed
  Failed = 6,           // a command failed: no more job data for this job
};

class TDCPPrinterHandlerClass : public TPortHandlerClassMachine<CDCPMachine> {
public:
  TDCPPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  void BeforeStartDocument() override;
  bool AbandonExchanges() override;
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  std::wstring GetPortOptions() override;
  std::wstring GetStatusNameSuffix() override;
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwDone,
                       DWORD* pdwHandled) override;
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;

  // The printer's answer to an XML envelope command: true on CmdOK; otherwise the job's text tells
  // the failure and the job counts as failed.
  bool CheckXmlCommandReply(const std::wstring& strReply);
  // The answer to a JSON command: true when its own result is "ok"; an ErrorNotification before it
  // fails the command with the printer's message.
  bool CheckJsonCommandReply(const std::string& strCombined, const std::string& strId);
  // The index of the first combined response with a result and this id; -1 when none.
  static int FindJsonResponseIndex(const std::string& strCombined, const std::string& strId);

  EDCPCommandState CommandState() const { return m_eCommandState; }

private:
  CPortCommunicator& CommandCommunicator();
  // The job-stream commands start afresh: no command awaited, no sequencing state.
  void DropCommands();
  // Starts the exchange of a JSON command that no answer is awaited for; false when the command
  // cannot go out (the call then fails).
  bool StartJsonCommand(LPBYTE pData, DWORD cbData, bool& bPassOn);
  bool SwitchPort(const std::string& strPort, const std::string& strPayload);
  // One read pass of the exchange under way, and what it means for the command.
  bool StepJsonCommand(DWORD cbData, DWORD* pcbWritten);
  void FailJob(const wchar_t* pszText);

  std::unique_ptr<CPortCommunicator> m_pCommandCommunicator;
  std::string m_strStoredJobId;
  std::string m_strExpectedResponseId;
  EDCPCommandState m_eCommandState = EDCPCommandState::Idle;
};
