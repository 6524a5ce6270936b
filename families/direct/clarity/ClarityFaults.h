#pragma once
// The Clarity printers name their active faults and warnings in an XML reply. Each name maps onto a
// status code through the family's fault table; the printer's fault numbers go into the status
// block's words W[1] onwards and the faults' texts onto the spooler job.

#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "StatusIDs.h"
#include "StatusResult.h"

class TVJ_ClarityPrinterHandlerClass;
struct TPrinterStatus;

struct TClarityFaultRow {
  EStatusID eStatus;
  WORD wCode;  // the printer's fault number
  std::wstring strText;
  DWORD dwType;  // an EStatusType, or CLARITY_FAULT_LIST_TYPE
};

// The row's type is that of the list (faults or warnings) that names the entry.
constexpr DWORD CLARITY_FAULT_LIST_TYPE = 2;

// The printer's fault names, with the print-head or slave number replaced by "x".
extern const std::unordered_map<std::wstring, TClarityFaultRow> g_ClarityFaultTable;

// The key a printer's name is looked up by: the print-head or slave number of "GRPPHD1...",
// "SLAVE2..." and "PHD1..." becomes "x"; a name that ends at the number stays as it is.
std::wstring NormaliseClarityFaultKey(std::wstring strKey);

// Reads the fault reply's four lists and maps them.
void ParseClarityFaults(TVJ_ClarityPrinterHandlerClass& handler, TStatusResult& result, const std::string& strXml,
                        TPrinterStatus& status);
// The entries into the result, the codes into W[1] to W[17] (W[15] for language id 73; further codes
// are dropped, their entries stay), the texts onto the job. Returns 1.
DWORD MapClarityFaults(TVJ_ClarityPrinterHandlerClass& handler, TStatusResult& result, TPrinterStatus& status,
                       const std::vector<std::wstring>& vecFaultKeys, const std::vector<std::wstring>& vecWarningKeys,
                       const std::vector<std::wstring>& vecFaultTexts,
                       const std::vector<std::wstring>& vecWarningTexts);
