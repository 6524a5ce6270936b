#pragma once
// A lower port monitor that sends the job to a network printer over a raw TCP connection, like the
// standard TCP/IP port in RAW mode: connect at the start of a document, close at its end.

#include "LowerPortMonitor.h"

#include <winsock2.h>

class CTcpPortMonitor : public CLowerPortMonitor {
public:
  // strAddress is "HOST:PORT".
  explicit CTcpPortMonitor(std::string strAddress);
  ~CTcpPortMonitor() override;

  TLowerPort* OpenPort(LPCWSTR pName) override;
  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                    LPBYTE pDocInfo) override;
  BOOL WritePort(TLowerPort& port, const BYTE* pData, DWORD cbData, LPDWORD pcbWritten) override;
  BOOL ReadPort(TLowerPort& port, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override;
  BOOL EndDocPort(TLowerPort& port) override;
  BOOL SetPortTimeOuts(TLowerPort& port, const COMMTIMEOUTS& timeouts) override;
  void ClosePort(TLowerPort& port) override;

private:
  std::string m_strHost;
  std::string m_strPort;
};
