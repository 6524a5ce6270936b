#pragma once
// A simulated Intermec label printer in its three status dialects: it answers the ESIM request
// "UN" CR LF "^ee" CR LF with its ESIM text, the IPL request VT CR LF with its IPL status bytes,
// and the DP request "INPUT ON" LF "SYSVAR(48)=1" LF "^s" LF with "prstat:<n> pause:<n>" LF. After
// each "PRINTFEED" LF of a job it reports the RFID data it encoded, when it has some.

#include "RequestScanningPrinter.h"

class CIntermecPrinter : public CRequestScanningPrinter {
public:
  void SetEsimAnswer(const std::string& strAnswer);
  void SetIplAnswer(const std::string& strAnswer);
  void SetDpStatus(int nPrstat, int nPause);
  void SetRfidReport(const std::string& strReport);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strEsim = "00\r\n";
  std::string m_strIpl = std::string("\x10\0", 2);  // DLE, then status 0
  int m_nPrstat = 0, m_nPause = 0;
  std::string m_strRfid;
};
