#pragma once
// A simulated Intercom5 printer. It speaks the binary message frame {type, 1, id high, id low,
// payload} with big-endian fields and no length field of its own: status queries (type 4) are
// answered with their reply records (type 5), print group writes (type 6) with a result byte
// (type 9), and the job messages inside the print data (type 7) with a general and a label
// selection response code (type 8). Requests may arrive in pieces and between print data. It answers
// every query it knows whatever its model, so one simulator serves the IC5, IC5CIJ and IC5CX models
// (printer language ids 70, 75 and 76); every answer comes from state a test sets.

#include "RequestScanningPrinter.h"

#include <map>
#include <optional>

class CIntercom5Printer : public CRequestScanningPrinter {
public:
  // Message ids.
  enum : WORD {
    ID_NUMBER_OF_PRINTHEADS = 26410,
    ID_GROUP_ALERTS = 27157,
    ID_ACTIVE_ALERTS = 4000,
    ID_INK_INFORMATION = 26460,
    ID_BULK_INK_INFORMATION = 26959,
    ID_REMAINING_INK = 12042,
    ID_REMAINING_MAKEUP = 12043,
    ID_FIRMWARE = 3103,
    ID_LABEL_MONITOR = 26253,
    ID_OEE_STATS = 3091,
    ID_PRINT_COUNT = 27252,
    ID_PRINT_COUNT_PER_10ML = 26461,
    ID_LABEL_MONITOR_AX = 1015,
    ID_INK_NAME = 12000,
    ID_MAKEUP_NAME = 12045,
    ID_REMAINING_INK_TIME = 10043,
    ID_REMAINING_MAKEUP_TIME = 10044,
    ID_PRINT_GROUP_STATUS = 27155,
    ID_PRINT_GROUP_WRITE = 0x158A,
    ID_JOB_1009 = 1009,
    ID_JOB_1017 = 1017,
    ID_JOB_1023 = 1023,
    ID_JOB_1100 = 1100,
    ID_JOB_1101 = 1101,
  };

  // The action byte of a print group write.
  enum EPrintGroupAction : BYTE { PRINT_GROUP_STOP = 0, PRINT_GROUP_START = 1 };

  // The ink cartridge of a printhead, as the ink information record reports it.
  struct TInk {
    BYTE byResult = 1;  // 1: the values are valid
    float fCapacityMl = 42.0f;
    float fRemainingMl = 21.0f;
    std::string strInkId = "BLACK-42";
  };

  // One container of the bulk ink system.
  struct TBulkInk {
    std::string strName = "Bulk ink";
    std::string strInkId = "BLACK-5000";
    DWORD dwCapacityMl = 1000;
    DWORD dwRemainingMl = 640;
    std::string strSerialNumber = "SN0042137";
    WORD wExpiryYear = 2027;
    BYTE byExpiryMonth = 6;
    BYTE byExpiryDay = 30;
  };

  // The printer's answer to a job message; a reply without a label selection code is 5 bytes long.
  struct TJobResponse {
    BYTE byGeneral = 0;                    // 0: written
    std::optional<WORD> wLabel = 0xFFFF;  // 65535: label selected
  };

  struct TQuery {
    WORD wId = 0;
    int nPrinthead = -1;  // the printhead byte; -1 for a query without one
    bool operator==(const TQuery&) const = default;
  };
  struct TPrintGroupWrite {
    BYTE byGroup = 0;
    BYTE byAction = 0;  // EPrintGroupAction, or whatever else was sent
    bool operator==(const TPrintGroupWrite&) const = default;
  };
  struct TJobMessage {
    WORD wId = 0;
    std::string strBytes;  // the whole message, header included
  };

  CIntercom5Printer();

  // --- State the replies are made from ---
  // Printheads 1 to the count answer the per-printhead queries with their state; any other
  // printhead byte is answered with an invalid record (result 0, nothing in it).
  void SetPrintheadCount(BYTE byCount);
  void SetInk(BYTE byPrinthead, const TInk& ink);
  void SetPrintsPer10ml(BYTE byPrinthead, DWORD dwPrints, BYTE byResult = 1);
  void SetPrintGroupState(BYTE byPrinthead, WORD wState);  // 1 (running) by default
  // The alert codes reported by both alert queries (the single-byte count of the short form takes
  // the first 255).
  void SetAlerts(const std::vector<WORD>& vecCodes);
  void SetBulkInks(const std::vector<TBulkInk>& vecInks);
  void SetInkLevel(BYTE byPercent);
  void SetMakeupLevel(BYTE byPercent);
  void SetInkName(const std::string& strName);
  void SetMakeupName(const std::string& strName);
  void SetRemainingInkTime(DWORD dwHours);
  void SetRemainingMakeupTime(DWORD dwHours);
  // The firmware reply is an XML document behind a 16-bit length: throws std::length_error for a
  // longer one.
  void SetFirmwareXml(const std::string& strXml);
  void SetLabelName(const std::string& strName);
  void SetOeeStats(DWORD dwThroughput, DWORD dwFullThroughput, DWORD dwTotalPrints);
  void SetPrintCounts(const std::vector<DWORD>& vecCounts);
  // The result byte of the print group stop or start.
  void SetPrintGroupResult(EPrintGroupAction eAction, BYTE byResult);
  // The answer to every job message, and to the messages of one id (which wins over the former).
  void SetJobResponse(const TJobResponse& response);
  void SetJobResponse(WORD wMessageId, const TJobResponse& response);

  // --- What was asked ---
  int Requests(WORD wMessageId) const;  // messages of that id received, of any type
  std::vector<TQuery> Queries() const;  // the status queries, in order
  std::vector<TPrintGroupWrite> PrintGroupWrites() const;
  std::vector<TJobMessage> JobMessages() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  struct TPrinthead {
    TInk ink;
    BYTE byRateResult = 1;
    DWORD dwPrintsPer10ml = 250000;
    WORD wPrintGroupState = 1;
  };
  // The reply to a whole message of a type and id the printer knows.
  std::string Handle(BYTE byType, WORD wId, const std::string& strMessage);
  std::string QueryRecord(WORD wId, int nPrinthead) const;
  std::string PrintheadRecord(WORD wId, int nPrinthead) const;
  std::string AlertGroupRecord() const;
  std::string AlertRecord() const;
  std::string BulkInkRecord() const;
  std::string OeeStatsRecord() const;
  std::string PrintCountRecord() const;

  BYTE m_byPrintheadCount = 2;
  std::map<BYTE, TPrinthead> m_mapPrintheads;  // printheads not set have the default state
  std::vector<WORD> m_vecAlerts;
  std::vector<TBulkInk> m_vecBulkInks{TBulkInk()};
  BYTE m_byInkLevel = 64;
  BYTE m_byMakeupLevel = 71;
  std::string m_strInkName = "Black 200";
  std::string m_strMakeupName = "Solvent 200";
  DWORD m_dwInkHours = 120;
  DWORD m_dwMakeupHours = 96;
  std::string m_strFirmwareXml;
  std::string m_strLabelName = "Carton label";
  DWORD m_dwThroughput = 120;
  DWORD m_dwFullThroughput = 150;
  DWORD m_dwTotalPrints = 84210;
  std::vector<DWORD> m_vecPrintCounts{84210, 1250};
  std::map<BYTE, BYTE> m_mapPrintGroupResults;  // by action; 0 (success) when not set
  TJobResponse m_jobResponse;
  std::map<WORD, TJobResponse> m_mapJobResponses;

  std::vector<TQuery> m_vecQueries;
  std::vector<TPrintGroupWrite> m_vecPrintGroupWrites;
  std::vector<TJobMessage> m_vecJobMessages;
};
