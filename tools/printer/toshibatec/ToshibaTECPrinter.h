#pragma once
// A simulated Toshiba TEC label printer: it answers each "{WS|}\r\n" with its 13-byte status frame,
// SOH STX, the two code characters, '1', four bytes of its own, ETX EOT CR LF. The code can be
// changed while a job runs.

#include "RequestScanningPrinter.h"

class CToshibaTECPrinter : public CRequestScanningPrinter {
public:
  void SetCode(int nCode);  // two decimal digits
  void SetCodeCharacters(const std::string& strCode);
  int Requests() const;

  static std::string StatusFrame(const std::string& strCode);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strCode = "00";
};
