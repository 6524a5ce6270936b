#pragma once
// The port handler of the Markem-Imaje ECBP coders (language ids 95, 97 and 98). Its status comes
// from CECBPMachine. A job is a sequence of ECBP command frames; each is delivered with the
// handshake the coder needs (an enquiry first, for a message download the message's number looked
// up or a free one requested, then the frame with ACK/NAK and, for some commands, a completion
// frame), one step per SendToPrinter call.

#include "CECBPMachine.h"
#include "TPortHandlerClassMachine.h"

#include <map>
#include <memory>
#include <string>

class TECBPPrinterHandlerClass : public TPortHandlerClassMachine<CECBPMachine> {
public:
  TECBPPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) override;
  DWORD RetryFailedSend() override { return 0; }
  DWORD GetMaxPacketSize(DWORD* pdwMaxPacket) override;  // refuses a null pointer
  std::wstring GetPortOptions() override;
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  // One step of the exchange of a command frame: true with *pcbWritten 0 until its last step,
  // then the whole length; false when the exchange failed.
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  BOOL EndDocument() override;
  // A frame's exchange cut short between its steps goes with the job; the message list stays.
  bool AbandonExchanges() override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  void SetCommunicator(CPortCommunicator& communicator) override;

  // A message download frame that goes straight to the enquiry before it.
  void StartDirectDownload();
  // The name under which the coder stores the job's message.
  std::string MessageName() const;

  std::map<std::string, WORD> m_mapMessages;  // the coder's stored messages: name -> number
  WORD m_wMessageIndex = 0;
  DWORD m_dwJobStep = 0;  // 0: no exchange running
  DWORD m_dwFunction = 0;

private:
  // The result of a step: 0 not finished, 1 done, 2 failed, 3 done the other way.
  enum EStepResult : DWORD { STEP_PENDING = 0, STEP_DONE = 1, STEP_FAILED = 2, STEP_OTHER_WAY = 3 };

  DWORD RunStep(LPBYTE pData, DWORD cbData, DWORD* pcbWritten);
  bool NothingPending();
  DWORD Fail(const wchar_t* pszText);
  // The step result of a communication result; dwOnComplete is the step's own result for code 1.
  DWORD StepResult(DWORD dwCode, DWORD dwOnComplete);
  DWORD Enquiry();
  DWORD Acknowledge();
  DWORD MessageList();
  DWORD FindMessage();
  DWORD FreeIndex();
  void WriteIndexAndChecksum(LPBYTE pData, DWORD cbData);
  DWORD SendFrame(const BYTE* pData, DWORD cbData, DWORD dwStep);
  DWORD WaitForCompletion();

  std::unique_ptr<CPortCommunicator> m_pJobCommunicator;
};

// The 16-bit hash that stands for the rest of a long message name.
WORD ECBPNameHash(const std::string& strName);
