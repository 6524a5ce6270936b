#pragma once
// The port handler of the Sato label printers (language ids 1, 2, 7, 12, 16, 23, 24). Its status
// comes from CSatoMachine. It carries out the handshakes the job stream asks for (waiting for the
// printer's ACK behind a label, the MD and SZ exchanges), answers the Sato value names of the
// private protocol with direct exchanges with the printer, and sets port time-outs, packet sizes
// and pauses per model.

#include "CSatoMachine.h"
#include "TPortHandlerClassMachine.h"

#include <string>
#include <string_view>

// A value name the handler answers itself: its request (may be empty) and whether a reply is read.
struct TSatoQueryCommand {
  const wchar_t* pszValueName;
  const char* pszRequest;
  bool bReply;
};
constexpr size_t SATO_QUERY_COMMANDS = 25;
extern const TSatoQueryCommand g_aSatoQueryCommands[SATO_QUERY_COMMANDS];

class TSatoPrinterHandlerClass : public TPortHandlerClassMachine<CSatoMachine> {
public:
  TSatoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  void SetId(DWORD dwBiDirType) override;
  DWORD PreGetPrinterData(LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned,
                          LPDWORD pdwResult) override;
  DWORD HandleDriverCommand(DWORD dwFunction, DWORD dwParameter) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  bool GetPortTimeouts(DWORD dwPortType, COMMTIMEOUTS& timeouts) override;
  DWORD UseFamilyParserFirst() override;
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetPacketDelay(DWORD dwKind, DWORD dwBytesSent) override;
  DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD dwVersion) override;
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  // 0: 0xFFFFFFFF (the default); 1: 4000 ms; any other type throws CException.
  DWORD GetTimeout(TStatusRequest& request, DWORD dwTimeoutType) override;
  void BeforeStartDocument() override;

  // Waits up to 25 rounds or 20000 ms for the printer's ACK. Always 1.
  DWORD WaitForAck();
  // STX SOH "MD1" ETX (on) or "MD0" (off), answered by "MD" and ACK. Always 1.
  DWORD SendMDHandshake(bool bOn);
  // Waits for the printer's "SF", then STX SOH "SZ" ETX, answered by "SZ" and ACK; 1 on that answer.
  DWORD SendSZHandshake();
  // The exchange of a value name of g_aSatoQueryCommands; the reply goes into the output, cut to its
  // STX ... ETX frame.
  DWORD ExecuteQueryCommand(const TSatoQueryCommand& command, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned);
  // Clears all downloaded fonts and graphics (bAll) or the one named by the two characters behind
  // "QVMCLRDLF"; the output receives STX, the printer's answer letter and ETX.
  DWORD ExecuteClearCommand(LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, bool bAll);

private:
  // Points the machine's context at the handler's seam and names.
  void SetContextPointers();
  bool IsMbiModel();  // SATMBI or SATMI2
  // One write of the whole buffer through SendToPrinter; the bytes written.
  bool Send(const void* pData, DWORD cbData, DWORD& cbWritten);
  // Up to 5 attempts, with 200 ms after each failed one; the last attempt's result.
  bool SendWithRetries(const void* pData, DWORD cbData);
  // One read of the lower port into the buffer; the bytes read (0 on a failed read).
  DWORD ReadOnce(LPBYTE pBuffer, DWORD cbBuffer);
  // Reads into strReceived until bDone says so or 20000 ms have passed, 250 ms after an empty read.
  template <class F>
  void ReadUntil(std::string& strReceived, F bDone);
  // The send-and-answer attempts of both handshakes.
  bool Handshake(std::string_view command, std::string_view answer);
  // A read that got nothing falls back to ReadFromPrinter, which stops once isComplete (when given)
  // says the answer is whole; false (last error 30) when that got nothing either.
  bool ReadReply(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, bool bWait,
                 const TAnswerComplete& isComplete = {});

  // The port held for a direct exchange: a document opened when the port was idle, the state
  // PASSTHROUGH while it runs, and both put back when it ends.
  class CDirectExchange {
  public:
    explicit CDirectExchange(TSatoPrinterHandlerClass& handler);
    ~CDirectExchange();
    bool IsAllowed() const { return m_claim.IsHeld(); }

  private:
    TSatoPrinterHandlerClass& m_handler;
    CPortClaim m_claim;
    bool m_bOpened = false;  // the port was idle and the lower port started a document for the exchange
  };

  DWORD m_dwStatusBytesMark = 0;
  bool m_bJobTimeStep = false;  // RequestStatusFromPrinter runs
};
