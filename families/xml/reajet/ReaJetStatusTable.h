#pragma once
// The status of REA-PI replies: domain and code mapped onto the family's status ids (REAJET_, 2115
// to 2274) and onto the family's error number, which the status block and the "(Code: n)" texts
// show.

#include "CReaPiXmlDocument.h"
#include "PrinterStatus.h"
#include "ReaPiFraming.h"
#include "StatusResult.h"
#include "TReaJetDeviceStatus.h"

#include <cstddef>
#include <cstdint>

struct TReaJetStatusRow {
  int32_t nNumber;  // the family's error number
  uint32_t dwDomain;
  uint32_t dwCode;
  EStatusID eID;    // the row's text is this id's short text
};

constexpr size_t REAJET_STATUS_ROWS = 160;

// The row of a domain and code, or null.
const TReaJetStatusRow* FindReaJetStatusRow(uint32_t dwDomain, uint32_t dwCode);
// The row of a status id, or null.
const TReaJetStatusRow* FindReaJetStatusRow(EStatusID eID);
// The row at a position of the table (0 to REAJET_STATUS_ROWS - 1).
const TReaJetStatusRow& ReaJetStatusRowAt(size_t nRow);
std::wstring ReaJetStatusText(const TReaJetStatusRow& row);

// Domain, code and message of a reply; code -2 and "Status not found" when any is missing.
TReaPiStatus ReadReaPiStatus(const CReaPiXmlDocument& document);
// Adds the entry of a status; true when one was added. Success (domain 0, code 0) adds none.
bool MapReaJetStatus(TStatusQueryContext& context, const TReaPiStatus& status);
// What a device status record tells: its job as the current job, and the entry of its status.
// True when an entry was added.
bool AddReaJetDeviceStatus(TStatusResult& result, const TReaJetDeviceStatus& record);
// Adds a SyntaxError entry with native number 99; answers the failed state result.
DWORD AddReaJetParseError(TStatusQueryContext& context, const std::wstring& strText);
