/*
 * Asks for the printer configuration with a GetPrinterConfiguration command and awaits the
 * ConfigurationData element, which the configuration parser reads the firmware from.
 */
#pragma once
// The configuration query: the printer's firmware.

#include "CDiagraphOPCUACommandSender.h"

class CDiagraphOPCUACommandSenderConfiguration : public CDiagraphOPCUACommandSender {
public:
  const char* GetRequest() override { return "<Command Name='GetPrinterConfiguration'></Command>"; }
  EDiagraphOPCUA_CS GetState() override { return DIAGRAPH_Configuration; }
  void Parse(const pugi::xml_document& document, TStatusResult& result, TDiagraphOPCUAStatusResult& data) override;
};
