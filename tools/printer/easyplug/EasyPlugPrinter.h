#pragma once
// A simulated EasyPlug label printer: it answers each status request "#!A1 #!X0#G" with a
// 40-byte status record carrying an error code that can be changed while a job runs.

#include "SimulatedPrinter.h"

class CEasyPlugPrinter : public CSimulatedPrinter {
public:
  void SetError(int nCode);  // 0: no error
  int Requests() const;

  // The record as the printer sends it.
  static std::string StatusRecord(int nCode);

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  int m_nError = 0;
  int m_nRequests = 0;
  std::string m_strPending;  // the start of a request cut by the end of a write
};
