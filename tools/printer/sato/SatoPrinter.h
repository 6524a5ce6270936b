#pragma once
// A simulated Sato label printer: it answers the status requests of both protocols (a lone ENQ
// for Status4, STX SOH ENQ "*****" ETX for Status5), the configuration queries (DC2 "PC", SOH "SB",
// SOH "SY"), the SOH queries of the settings tools, the MD and SZ handshakes and the clearing of
// downloaded fonts and graphics, from state a test sets. It sends ACK behind every label end
// (ESC "Z") when told to, and it can fall silent.

#include "RequestScanningPrinter.h"


class CSatoPrinter : public CRequestScanningPrinter {
public:
  // The status protocol the printer answers; the other request is ignored.
  enum EProtocol { PROTOCOL_STATUS4, PROTOCOL_STATUS5 };

  // The kinds of request the printer counts.
  enum EQuery {
    QUERY_STATUS4,
    QUERY_STATUS5,
    QUERY_ALL_PARAMS,   // DC2 "PC"
    QUERY_FIRMWARE_SB,  // SOH "SB"
    QUERY_FIRMWARE_SY,  // SOH "SY"
    QUERY_SETTING,      // SOH and two letters, such as "MG"
    QUERY_MD,           // STX SOH "MD1" or "MD0" ETX
    QUERY_SZ,           // STX SOH "SZ" ETX
    QUERY_CLEAR,        // ESC "FC" and two characters, or ESC "*F"
    QUERY_DOWNLOAD,     // STX "0" ETX
    QUERY_LABEL_END,    // ESC "Z"
    QUERY_KINDS
  };

  void SetProtocol(EProtocol eProtocol);
  // The Status4 letter ('A': online, no error); bShort answers in the 11-byte Status3 form.
  void SetStatus4(char chLetter, bool bShort = false);
  // The Status5 state digit ('3': online) and error letter ('0': no error).
  void SetStatus5(char chState, char chError);
  // A printer without DC2 "PC" ignores it, so the firmware queries follow.
  void SetKnowsAllParams(bool bKnows);
  void SetFirmware(const std::string& strFirmware);  // four numbers with dots, "01.02.05.00"
  void SetHeadCount(const std::string& strMillimetres);
  void SetBatteryHealth(int nGrade);  // -1 (the default): no battery
  void SetAckAfterLabels(bool bAck);
  // The third byte of the printer's answer to a clear ('A': refused) and to STX "0" ETX.
  void SetClearAnswers(char chClear, char chDownload);
  int Requests(EQuery eQuery) const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string Status4Reply() const;
  std::string Status5Reply() const;
  std::string AllParamsReply() const;

  EProtocol m_eProtocol = PROTOCOL_STATUS4;
  char m_chStatus4 = 'A';
  bool m_bShortStatus4 = false;
  char m_chState5 = '3';
  char m_chError5 = '0';
  bool m_bKnowsAllParams = true;
  std::string m_strFirmware = "01.02.05.00";
  std::string m_strHeadCount = "12345";
  int m_nBatteryHealth = -1;
  bool m_bAckAfterLabels = false;
  bool m_bClearPending = false;
  char m_chClearAnswer = 'N';
  char m_chDownloadAnswer = 'K';
};
