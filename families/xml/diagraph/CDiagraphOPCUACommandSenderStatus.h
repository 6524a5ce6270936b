#pragma once
// The status query: the printer's operation state, its label and product count, and its list of
// conditions, each named by a status identifier of the status table.

#include "CDiagraphOPCUACommandSender.h"

// One row of the status table, indexed by the printer's status identifier. A hidden row makes no
// entry.
struct TDiagraphStatusRow {
  EStatusID eID;
  bool bHidden;
};
constexpr DWORD DIAGRAPH_STATUS_TABLE_SIZE = 16;
extern const TDiagraphStatusRow g_aDiagraphStatusTable[DIAGRAPH_STATUS_TABLE_SIZE];

// The operation state of a State text (exact, case-sensitive); any other text is not accessible.
EOperationState DiagraphOperationState(const std::wstring& strState);

class CDiagraphOPCUACommandSenderStatus : public CDiagraphOPCUACommandSender {
public:
  const char* GetRequest() override { return "<Command Name='GetStatusInformation'></Command>"; }
  EDiagraphOPCUA_CS GetState() override { return DIAGRAPH_Status; }
  void Parse(const pugi::xml_document& document, TStatusResult& result, TDiagraphOPCUAStatusResult& data) override;
};
