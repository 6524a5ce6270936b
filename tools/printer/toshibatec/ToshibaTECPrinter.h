#pragma once
// A simulated Toshiba TEC label printer: it answers each "{WS|}\r\n" with its 13-byte status frame,
// SOH STX, the two code characters, '1', four bytes of its own, ETX EOT CR LF. The code can be
// changed while a job runs.

#include "SimulatedPrinter.h"

class CToshibaTECPrinter : public CSimulatedPrinter {
public:
  void SetCode(int nCode);  // two decimal digits
  void SetCodeCharacters(const std::string& strCode);
  int Requests() const;

  static std::string StatusFrame(const std::string& strCode);

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string m_strCode = "00";
  int m_nRequests = 0;
  std::string m_strPending;  // the start of a request cut by the end of a write
};
