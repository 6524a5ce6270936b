#pragma once
// A simulated Brother label printer: it answers each status request ESC 'i' 'S' with a 32-byte
// status block carrying the two error-information bytes that can be changed while a job runs.

#include "SimulatedPrinter.h"

class CBrotherPrinter : public CSimulatedPrinter {
public:
  void SetErrors(BYTE byError1, BYTE byError2);
  int Requests() const;

  // The block as the printer sends it.
  static std::string StatusBlock(BYTE byError1, BYTE byError2);

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  BYTE m_abErrors[2] = {};
  int m_nRequests = 0;
  std::string m_strPending;  // the start of a request cut by the end of a write
};
