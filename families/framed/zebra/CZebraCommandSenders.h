#pragma once
// The Zebra status queries: tilde commands ("~HS", "~HQES", "~HI", ...) and SGD "getvar" queries.
// Each reply is decoded into the query's TStatusResult; what the machine must remember between
// polls goes into its TZebraStatusResult.

#include "CZebraMachine.h"

#include <string>
#include <utility>
#include <vector>

// One row of a status table: a selector (a bit mask, or for ~HS a field index), the printer's
// native code for the status block, and the status entry it gives.
struct TZebraStatusRow {
  DWORD dwSelector;
  SHORT nNativeCode;
  EStatusID eID;
  EStatusType eType;
};

constexpr size_t ZEBRA_HQES_ERROR_ROWS = 18;
constexpr size_t ZEBRA_HQES_WARNING_ROWS = 12;
constexpr size_t ZEBRA_HOST_STATUS_ROWS = 11;
extern const TZebraStatusRow g_aZebraHqesErrors[ZEBRA_HQES_ERROR_ROWS];      // ERRORS flag word bits
extern const TZebraStatusRow g_aZebraHqesWarnings[ZEBRA_HQES_WARNING_ROWS];  // WARNINGS flag word bits
extern const TZebraStatusRow g_aZebraHostStatus[ZEBRA_HOST_STATUS_ROWS];     // ~HS fields that are 1

// The (first, last) byte positions of the contents of every non-empty STX ... ETX block, in order.
std::vector<std::pair<size_t, size_t>> SplitStxEtxBlocks(const std::string& strText);

// Decodes the "ERRORS:" or "WARNINGS:" line of a ~HQES reply into status entries. False when the
// label is missing, its line has no CR LF behind it, or the line is not the label, 0 or 1 and two
// hexadecimal flag words. A flag word that needs more than 32 bits throws the standard library's
// conversion error.
bool ParseHqesLine(const std::string& strReply, const char* pszLabel, const TZebraStatusRow* pTable, size_t nRows,
                   TStatusResult& result);

// What a ~HS reply says besides its status entries.
struct THostStatusCounts {
  DWORD dwFormatsWaiting = 0;
  DWORD dwLabelsRemaining = 0;
};
// Decodes the last three STX ... ETX blocks of a ~HS reply; false (nothing added, both counts 0)
// when there are fewer than three blocks, a field that is not a number, or fewer than 25 numbers.
bool ParseHostStatus(const std::string& strReply, THostStatusCounts& counts, TStatusResult& result);

// Base of every Zebra query. A query is never repeated: the base's retry rule (none) applies.
class CZebraCommandSenderStatusCommon : public CCommandSenderBaseTemplate<TZebraStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
};

// "~HQES" and "~HS" in one request: the reply tells in which form the printer reports its status.
class CZebraCommandSenderStatusHQHS : public CZebraCommandSenderStatusCommon {
public:
  bool IsFramedResponse() override { return false; }
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// "~HS": three STX ... ETX blocks of comma-separated flags and counts.
class CZebraCommandSenderStatusHS : public CZebraCommandSenderStatusCommon {
public:
  bool IsFramedResponse() override { return false; }
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// "~HI": the printer's identification; its second field is the firmware version.
class CZebraCommandSenderFirmwareHI : public CZebraCommandSenderStatusCommon {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// "~HQES": the ERRORS and WARNINGS flag words.
class CZebraCommandSenderStatusHQ : public CZebraCommandSenderStatusCommon {
public:
  bool IsFramedResponse() override { return false; }
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// "~HQOD": the odometer; its "TOTAL NONRESETTABLE" line is the total print length.
class CZebraCommandSenderTotalPrintLengthHQOD : public CZebraCommandSenderStatusHQ {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// "~HQPH": the print-head history: distance since the last cleaning and since the head was new.
class CZebraCommandSenderHeadNewHQPH : public CZebraCommandSenderStatusHQ {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// Queries whose reply is one value between two framing bytes. The printer answers "?" in quotes
// for a variable it does not have, which fails the state so the chain can fall back.
class CZebraCommandSenderSgd : public CZebraCommandSenderStatusCommon {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data) final;
  // The frame, framing bytes included; false fails the state.
  virtual bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) = 0;
};

// getvar "appl.name": the firmware version.
class CZebraCommandSenderFirmwareSGD : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "odometer.total_print_length": the total print length in inches.
class CZebraCommandSenderTotalPrintLengthSGD : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "odometer.total_label_count": the labels printed.
class CZebraCommandSenderTotalPrintCountSGD : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "odometer.headclean": inches since the head was last cleaned.
class CZebraCommandSenderHeadCleanSGD : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "odometer.headnew": inches since the head was new.
class CZebraCommandSenderHeadNewSGD : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "media.cartridge.part_number".
class CZebraCommandSenderConsumablePartNumber : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "media.cartridge.serial_number".
class CZebraCommandSenderConsumableSerialNumber : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "media.cartridge.total_label_cnt": the labels a full cartridge holds.
class CZebraCommandSenderConsumableLabelCount : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "media.cartridge.labels_remaining", and from it the cartridge level.
class CZebraCommandSenderConsumableLabelsRemaining : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "power.percent_full": the battery charge, "85%".
class CZebraCommandSenderBatteryLevel : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "power.voltage".
class CZebraCommandSenderBatteryVolt : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// getvar "power.percent_health".
class CZebraCommandSenderBatteryHealth : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};

// "~HB", the battery query of older printers: one STX ... ETX frame of comma-separated
// voltages, read like a value.
class CZebraCommandSenderBatteryOld : public CZebraCommandSenderSgd {
public:
  void Init(CPortCommunicator& communicator, TZebraStatusResult& data, DWORD dwFlag) override;
  bool ParseValue(const std::string& strFrame, TStatusQueryContext& context, TZebraStatusResult& data) override;
};
