#pragma once
// A simulated REA JET printer behind a lower port monitor that keeps its REA-PI socket. The lower
// port monitor unwraps each "##SOCKET##" envelope (tag, 32-bit little-endian length, body) and
// hands the body to the printer; everything else is print data. At each document start the
// printer greets with STX "REA-PI" ETX; it answers the handshake and every command in a
// "Content-Length: " message, and events after a short delay. The lower port monitor also holds
// the device status records a test scripts: a read of a whole record (312 bytes) gets the next one.
// Switched off, the printer neither greets nor has a record read.

#include "SimulatedPrinter.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class CReaJetPrinter : public CSimulatedPrinter {
public:
  struct TCommand {
    std::string strName;
    std::string strData;  // the text between <Data> and </Data>
    std::string strVersion;  // the request's version attribute
  };
  struct TStatus {
    int nDomain = 0;
    int nCode = 0;
    std::string strMessage = "no error";
  };

  // --- The script ---
  void SetWelcomeVersions(const std::vector<std::string>& vecVersions);
  void SetFirmware(const std::string& strFirmware);
  void SetPrintCounters(const std::vector<std::string>& vecCounters);  // one per printhead
  void SetCartridgesXml(const std::string& strXml);                    // CARTRIDGE elements
  // The job the printer has set (empty: none), its id, and whether it runs.
  void SetJob(const std::string& strFileName, int nJobId, bool bRunning);
  // The status the printer answers a command with (all others: no error).
  void FailCommand(const std::string& strName, const TStatus& status);
  // Events come this long after the subscription; a withheld event never comes.
  void SetEventDelay(DWORD dwMs);
  void WithholdEvent(const std::string& strEvent);
  // A device status record for the next read of a whole record.
  void QueueDeviceStatus(DWORD dwDomain, DWORD dwCode, DWORD dwKind, const std::string& strJob,
                         const std::string& strMessage);

  // --- What happened ---
  std::vector<TCommand> Commands() const;  // every REA-PI command, subscriptions included
  std::vector<std::string> CommandNames() const;
  int Handshakes() const;                  // greetings answered
  std::string PrintData() const;           // the bytes outside socket envelopes
  std::string RunningJob() const;          // the file name of the job running, or empty
  int DeviceStatusReads() const;

  // --- CLowerPortMonitor ---
  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) override;
  BOOL ReadPort(TLowerPort& port, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  void HandleBody(const std::string& strBody);
  void HandleCommand(const TCommand& command);
  void Reply(const std::string& strXml, DWORD dwDelayMs = 0);
  std::string CommandReply(const std::string& strName, const std::string& strData, const TStatus& status) const;
  void SendEvent(const std::string& strEvent);

  std::string m_strInbox;
  std::string m_strPrintData;
  std::vector<std::string> m_vecVersions = {"1.0"};
  std::string m_strFirmware = "4.2.1";
  std::vector<std::string> m_vecCounters = {"0"};
  std::string m_strCartridges;
  std::string m_strJob;
  int m_nJobId = 0;
  bool m_bRunning = false;
  std::map<std::string, TStatus> m_mapFailures;
  DWORD m_dwEventDelay = 10;
  std::vector<std::string> m_vecWithheld;
  std::deque<std::string> m_dqRecords;
  std::vector<TCommand> m_vecCommands;
  int m_nHandshakes = 0;
  int m_nRecordReads = 0;
  int m_nNextJobId = 100;
};
