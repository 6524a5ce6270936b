#pragma once
// A simulated COT label printer. It rings its BEL when a document starts, answers ENQ I, S and B
// with SOH messages (its info, its status, its buffer size), answers ETB with ETB, ETX with ACK,
// a buffer clear (EM) with EM and a page number with ETB (and, when told, with the page's P
// message), and takes data packets, the 13-byte keep-alive among them, at any time. The test can
// make it ring, send a status or acknowledge a page whenever it likes.

#include "RequestScanningPrinter.h"

#include <string>
#include <vector>

class CCOTPrinter : public CRequestScanningPrinter {
public:
  // What the printer got, in order: "D:<data>" for a data packet, "KEEPALIVE", "ENQ I", "ENQ S",
  // "ENQ B", "P<dddd>" for a page number, "ETB", "ETX", "EM".
  std::vector<std::string> Conversation() const;
  // The data packets' contents, in order, keep-alives left out.
  std::vector<std::string> Packets() const;

  void SetInfo(const std::string& strFields);        // the I message's content, e.g. "DCOT;X1"
  void SetStatusText(const std::string& strStatus);  // the S message's content, e.g. "C00"
  void SetBufferSize(const std::string& strSize);    // the B message's content, e.g. "1000"
  void SetRingAtStart(bool bRing);                   // BEL when a document starts (default on)
  void SetAcknowledgePages(bool bAcknowledge);       // answer a page number with its P message
  void SetAnswerEtb(bool bAnswer);                   // answer ETB with ETB (default on)

  void Ring();                                    // sends BEL now
  void SendStatus(const std::string& strStatus);  // sends SOH S <status> EOT now
  void AcknowledgePage(int nPage);                // sends SOH P 1<dddd> EOT now
  void SendRaw(const std::string& strBytes);

  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                    LPBYTE pDocInfo) override;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  static std::string Message(char chKind, const std::string& strContent);

  std::string m_strInfo = "DCOT;NLabel;V1.0;X1";
  std::string m_strStatus = "C00";
  std::string m_strBufferSize = "1000";
  bool m_bRingAtStart = true;
  bool m_bAcknowledgePages = false;
  bool m_bAnswerEtb = true;
  std::vector<std::string> m_vecConversation;
  std::vector<std::string> m_vecPackets;
};
