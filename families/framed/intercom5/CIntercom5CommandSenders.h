#pragma once
// The Intercom5 status queries: each sends one query frame and reads its reply record into the
// query's TStatusResult. Values that later states of the same poll need (printhead count, ink
// volumes, throughput, print group state) go into the machine's TIntercom5Context.

#include "CIComm5PortReader.h"
#include "CIntercom5Machine.h"
#include "IC5Protocol.h"

#include <string>

// One row of the alert table: a printer alert code and the status it reports.
struct TIntercom5Alert {
  DWORD dwCode;
  EStatusID eID;
};
// Ascending by code. The last row's code is beyond every 16-bit alert code the printer sends.
constexpr size_t INTERCOM5_ALERT_ROWS = 331;
extern const TIntercom5Alert g_aIntercom5Alerts[INTERCOM5_ALERT_ROWS];

// The cartridge of a printhead: Cartridge1 to Cartridge4; further printheads share the fourth.
EConsumableID PrintheadCartridge(DWORD dwPrinthead);

// Base of every Intercom5 query. A query is never repeated: the base's retry rule (none) applies.
class CIntercom5Common : public CCommandSenderBaseTemplate<TIntercom5StatusResult> {
public:
  static constexpr int32_t NO_PRINTHEAD = -1;

  // nPrinthead is the fixed printhead byte of the query, or NO_PRINTHEAD for a 4-byte query and
  // for the queries that ask the context's current printhead.
  CIntercom5Common(TIntercom5Context* pContext, DWORD nMessageId, DWORD nReplyKind, int32_t nPrinthead);

  bool IsFramedResponse() override { return true; }
  // Queues the query and arms the reader for its reply kind.
  void Init(CPortCommunicator& communicator, TIntercom5StatusResult& data, DWORD dwFlag) override;
  // Writes the query frame into m_abyRequest.
  virtual void BuildRequest();

  int64_t m_nHeaderSize = IC5::HEADER_SIZE;  // bytes before the printhead byte
  int64_t m_nValidResult = 1;                // the result byte of valid data
  int32_t m_nPrinthead;
  DWORD m_nRequestLength;
  TIntercom5Context* m_pContext;
  BYTE m_abyRequest[8] = {};
  BYTE m_byMessageType = IC5::MESSAGE_QUERY;
  DWORD m_nMessageId;
  DWORD m_nReplyKind;

protected:
  // The frame of the per-printhead queries: the context's current printhead as the fifth byte.
  void BuildCurrentPrintheadRequest();
  // Moves on to the context's next printhead (result 3), or back to the first when this was the
  // last one (result 2). The count is taken as a signed byte: 255, none reported, ends at once.
  DWORD NextPrinthead();
};

// The Init state: resets the context at the start of a poll and asks nothing.
class CIntercom5Init : public CIntercom5Common {
public:
  using CIntercom5Common::CIntercom5Common;
  bool IsFramedResponse() override { return false; }
  void Init(CPortCommunicator&, TIntercom5StatusResult&, DWORD) override {}
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                      TIntercom5StatusResult& data) override;
};

#define IC5_SENDER(NAME, BASE)                                                                       \
  class NAME : public BASE {                                                                         \
  public:                                                                                            \
    using BASE::BASE;                                                                                \
    DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,                   \
                        TIntercom5StatusResult& data) override;                                      \
  }

// The number of printheads; the per-printhead states ask each of them.
IC5_SENDER(CIntercom5NumberPrintheads, CIntercom5Common);
// The alert groups, or the active alerts: one status entry per known alert code.
IC5_SENDER(CIntercom5ActiveGroupAlerts, CIntercom5Common);
IC5_SENDER(CIntercom5ActiveAlerts, CIntercom5Common);
// The bulk ink supply: identifier, serial number, expiry date, level and volume.
IC5_SENDER(CIntercom5BulkInkInfo, CIntercom5Common);
// The current label.
IC5_SENDER(CIntercom5LabelInfo, CIntercom5Common);
IC5_SENDER(CIntercom5LabelInfoAx, CIntercom5LabelInfo);
// Print count, throughput and efficiency.
IC5_SENDER(CIntercom5OeeStats, CIntercom5Common);
// The largest print count of the printer's counters.
IC5_SENDER(CIntercom5PrintCount, CIntercom5Common);
// The ink-jet printers' levels, names and remaining times of ink and make-up.
IC5_SENDER(CIntercom5InkLevelAx, CIntercom5Common);
IC5_SENDER(CIntercom5MakeupLevelAx, CIntercom5Common);
IC5_SENDER(CIntercom5InkNameAx, CIntercom5Common);
IC5_SENDER(CIntercom5MakeupNameAx, CIntercom5Common);
IC5_SENDER(CIntercom5RemainingInkTimeAx, CIntercom5Common);
IC5_SENDER(CIntercom5RemainingMakeupTimeAx, CIntercom5Common);

#undef IC5_SENDER

// The ink-jet printers ask the same statistics with printhead byte 0.
class CIntercom5OeeStatsAx : public CIntercom5OeeStats {
public:
  using CIntercom5OeeStats::CIntercom5OeeStats;
};

// Queries of the context's current printhead.
#define IC5_PRINTHEAD_SENDER(NAME)                                                                   \
  class NAME : public CIntercom5Common {                                                             \
  public:                                                                                            \
    using CIntercom5Common::CIntercom5Common;                                                        \
    void BuildRequest() override { BuildCurrentPrintheadRequest(); }                                 \
    DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,                   \
                        TIntercom5StatusResult& data) override;                                      \
  }

// The printhead's cartridge: level, remaining volume, identifier.
IC5_PRINTHEAD_SENDER(CIntercom5InkLevel);
// The printhead's prints per 10 ml: consumption rate and remaining time.
IC5_PRINTHEAD_SENDER(CIntercom5ConsumptionRateGx);
// The printhead's print group state.
IC5_PRINTHEAD_SENDER(CIntercom5PrintGroupStatus);

#undef IC5_PRINTHEAD_SENDER

// The firmware version, from the XML document the printer answers with.
class CIntercom5Firmware : public CIntercom5Common {
public:
  CIntercom5Firmware(TIntercom5Context* pContext, DWORD nMessageId, DWORD nReplyKind, int32_t nPrinthead,
                     const wchar_t* pszXPath = L"/root/BuildPackage/firmwareVersions/Version[@ID='2.Main Firm']");
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                      TIntercom5StatusResult& data) override;

  std::wstring m_strXPath;
};

class CIntercom5FirmwareAx : public CIntercom5Firmware {
public:
  CIntercom5FirmwareAx(TIntercom5Context* pContext, DWORD nMessageId, DWORD nReplyKind, int32_t nPrinthead)
      : CIntercom5Firmware(pContext, nMessageId, nReplyKind, nPrinthead, L"/root/BuildPackage/platform") {}
};
