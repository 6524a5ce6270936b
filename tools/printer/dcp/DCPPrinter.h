#pragma once
// A simulated DCP printer in either dialect.
//
// XML envelopes (DCP, DCPLCIJ): requests and answers are envelopes in UTF-16 little-endian, each
// answer envelope followed by CR LF and sent as a read of its own. "RequestActiveEvents" is
// answered with one ErrorEvent envelope per active event, "RequestSuppliesUpdate" with one
// SuppliesUpdateEvent per supply; the ping behind them is acknowledged (CmdOK act 50010) after
// them. Every other envelope is a job command, acknowledged with CmdOK for its act, or CmdFailed
// with a FailureCode when the script says so.
//
// JSON-RPC (DCPL): one object per line, each answer echoing the request's id. Job commands are
// answered "ok", or with the script's result or ErrorNotification. Bytes that are no JSON object
// (a payload sent over another port) are answered by the script's Answer rules.

#include "SimulatedPrinter.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CDCPPrinter : public CSimulatedPrinter {
public:
  enum class EDialect { Xml, Json };
  explicit CDCPPrinter(EDialect eDialect = EDialect::Xml) : m_eDialect(eDialect) {}
  void SetDialect(EDialect eDialect);

  // --- XML envelopes ---
  void SetEvents(const std::vector<std::string>& vecStringIds);
  void SetPackMLState(int nState);
  void SetJobName(const std::string& strJob);
  void SetSupplies(const std::vector<std::pair<std::string, int>>& vecSupplies);  // SupplyID, percent
  // The controller's version; with bEventFirst an ErrorEvent envelope comes before the response.
  void SetFirmware(const std::string& strVersion, bool bEventFirst);
  void SetCounts(const std::string& strTotal, const std::string& strBatch);
  // Every further command envelope of that name is answered CmdFailed with this FailureCode text.
  void FailCommand(const std::string& strName, const std::string& strFailureCode);

  // --- JSON-RPC ---
  struct TFault {
    int64_t nId;
    std::string strText;
  };
  void SetFaults(const std::vector<TFault>& vecFaults);
  void SetStartup(const std::string& strStartup, const std::string& strMachine);
  // The selected job; a timestamp of year, month, day, hour, minute, second.
  void SetSelectedJob(const std::string& strJobId, const std::vector<int>& vecTimestamp);
  void SetLaserCounts(int nBatch, int nTotal);
  void SetLaserVersion(const std::string& strVersion);
  // A job command of that method is answered with this result text in place of "ok".
  void SetCommandResult(const std::string& strMethod, const std::string& strResult);
  // A job command of that method is answered with an ErrorNotification carrying the message.
  void RejectCommand(const std::string& strMethod, const std::string& strMessage);

  // Commands of that name or method are taken and never answered.
  void IgnoreCommand(const std::string& strName);

  // Request names (XML) or methods (JSON) received, in order, status queries and job commands alike.
  std::vector<std::string> Requests() const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  bool Ignores(const std::string& strName) const;
  void ReceiveEnvelopes();
  void AnswerEnvelope(const std::string& strName, const std::string& strAct, const std::string& strEnvelope);
  void SendEnvelope(const std::string& strBody);
  void ReceiveJson();
  void AnswerJson(const std::string& strObject);
  void SendJson(const std::string& strObject);

  EDialect m_eDialect;
  std::string m_strPending;
  std::vector<std::string> m_vecRequests;

  std::vector<std::string> m_vecEvents;
  int m_nPackMLState = 4;
  std::string m_strJobName = "LOT-42";
  std::vector<std::pair<std::string, int>> m_vecSupplies;
  std::string m_strFirmware = "1.0.0";
  bool m_bEventBeforeFirmware = false;
  std::string m_strTotal = "0", m_strBatch = "0";
  std::map<std::string, std::string> m_mapFailures;

  std::vector<TFault> m_vecFaults;
  std::string m_strStartup = "fully_started", m_strMachine = "Idle";
  std::string m_strSelectedJob = "JOB-1";
  std::vector<int> m_vecTimestamp;
  int m_nBatch = 0, m_nTotal = 0;
  std::string m_strLaserVersion = "1.0";
  std::map<std::string, std::string> m_mapResults;
  std::map<std::string, std::string> m_mapRejections;
  std::vector<std::string> m_vecIgnored;
};
