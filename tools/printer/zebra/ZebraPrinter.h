#pragma once
// A simulated Zebra label printer (a ZT410 by default): it answers the tilde status queries (~HQES,
// ~HS and the two together, ~HI, ~HQOD, ~HQPH, ~HB) behind the prefix "~" or 0x10, and SGD getvar
// requests, from state a test sets. It can send the RFID data of an encoded label back once, and
// it can fall silent while a job runs.

#include "RequestScanningPrinter.h"

#include <array>
#include <map>

class CZebraPrinter : public CRequestScanningPrinter {
public:
  // How the printer reports its status. A printer with firmware older than ~HQES knows only ~HS: it
  // ignores ~HQES and answers the combined request with its ~HS blocks alone.
  enum EReplyForm { REPLY_HQES, REPLY_HS };

  // The kinds of request the printer counts.
  enum EQuery {
    QUERY_HQES_HS,  // "~HQES\r\n~HS\r\n" in one go
    QUERY_HQES,     // ~HQES on its own
    QUERY_HS,
    QUERY_HI,
    QUERY_HQOD,
    QUERY_HQPH,
    QUERY_HB,
    QUERY_GETVAR,
    QUERY_KINDS
  };

  // The fields of the ~HS reply, counted over its three blocks from 0.
  enum EHostStatusField {
    HS_PAPER_OUT = 1,
    HS_PAUSED = 2,
    HS_FORMATS_WAITING = 4,
    HS_BUFFER_FULL = 5,
    HS_DIAGNOSTIC_MODE = 6,
    HS_PARTIAL_FORMAT = 7,
    HS_CORRUPT_RAM = 9,
    HS_UNDER_TEMPERATURE = 10,
    HS_OVER_TEMPERATURE = 11,
    HS_HEAD_OPEN = 14,
    HS_RIBBON_OUT = 15,
    HS_LABEL_WAITING = 19,
    HS_LABELS_REMAINING = 20,
    HS_FIELDS = 25
  };

  CZebraPrinter();

  void SetReplyForm(EReplyForm eForm);
  void SetErrors(DWORD dwFlags);    // the ~HQES ERRORS flag word
  void SetWarnings(DWORD dwFlags);  // the ~HQES WARNINGS flag word
  // A field of the ~HS reply; it is written zero-padded to the field's width, as the printer does.
  // Throws std::out_of_range for an index of HS_FIELDS or more.
  void SetHostStatusField(int nIndex, DWORD dwValue);
  void SetModel(const std::string& strModel);        // the first ~HI field
  void SetFirmware(const std::string& strFirmware);  // the second ~HI field
  // The ~HQOD and ~HQPH distances as the printer writes them: a number with its unit, "8560 \""
  // for inches or "21742 cm".
  void SetTotalPrintLength(const std::string& strLength);
  void SetHeadHistory(const std::string& strLastCleaned, const std::string& strSinceNewHead);
  // The voltage of the ~HB reply; a printer without a battery ("", the default) ignores ~HB.
  void SetBatteryVoltage(const std::string& strVolts);
  // The SGD variables that getvar reads; a name the printer does not have is answered "\"?\"".
  void SetVariable(const std::string& strName, const std::string& strValue);
  void RemoveVariable(const std::string& strName);
  // The RFID data of an encoded label: sent once, as soon as strAfter has arrived inside an open
  // document (by default the end of a label format; "" means the next write into a document),
  // behind the answers to the requests that came in the same write. A second call replaces data
  // not sent yet.
  void QueueRfidData(const std::string& strData, const std::string& strAfter = "^XZ");
  // An RFID printer that reports every label it encodes: strData is sent each time strAfter arrives
  // inside an open document ("": once for every write into a document), until a call of
  // QueueRfidData or of this one replaces it.
  void ReportRfidDataOfEveryLabel(const std::string& strData, const std::string& strAfter = "^XZ");
  // A silent printer (SetSilent) holds the RFID data back with its answers.
  int Requests(EQuery eQuery) const;

  // --- CLowerPortMonitor ---
  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                    LPBYTE pDocInfo) override;
  BOOL EndDocPort(TLowerPort& port) override;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;
  // The requests are answered first; the RFID data follows them.
  void OnReceived(const std::string& strBytes) override;

private:
  std::string ReplyTo(EQuery eQuery, const std::string& strVariable) const;
  std::string HqesReply() const;
  std::string HostStatusReply() const;
  void WatchForRfidTrigger(const std::string& strBytes);

  EReplyForm m_eReplyForm = REPLY_HQES;
  DWORD m_dwErrors = 0;
  DWORD m_dwWarnings = 0;
  std::array<DWORD, HS_FIELDS> m_adwHostStatus{};
  std::string m_strModel = "ZT410-203dpi";
  std::string m_strFirmware = "V75.20.01Z";
  std::string m_strTotalLength = "8560 \"";
  std::string m_strLastCleaned = "1250 \"";
  std::string m_strSinceNewHead = "8560 \"";
  std::string m_strBatteryVolts;
  std::map<std::string, std::string> m_mapVariables;
  std::string m_strRfidData;
  std::string m_strRfidTrigger;
  std::string m_strRfidWatched;  // document bytes since the RFID data was queued, not yet matched
  bool m_bRfidPending = false;
  bool m_bRfidEveryLabel = false;
  bool m_bInDocument = false;
};
