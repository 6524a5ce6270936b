#pragma once
// The consumables query: up to eight printheads, each a cartridge with its ink level and the date
// its ink expires.

#include "CDiagraphOPCUACommandSender.h"

#include <optional>

// The local date of a time in seconds since 1970-01-01 00:00 UTC, as year-month-day without leading
// zeros; none for a time the local-time conversion cannot represent (a negative one too).
std::optional<std::wstring> DiagraphExpiryDate(long long llSeconds);

class CDiagraphOPCUACommandSenderConsumables : public CDiagraphOPCUACommandSender {
public:
  // The Consumeables spelling is the printer's.
  const char* GetRequest() override { return "<Command Name='GetPrintheadConsumeables'></Command>"; }
  EDiagraphOPCUA_CS GetState() override { return DIAGRAPH_Consumables; }
  void Parse(const pugi::xml_document& document, TStatusResult& result, TDiagraphOPCUAStatusResult& data) override;
};
