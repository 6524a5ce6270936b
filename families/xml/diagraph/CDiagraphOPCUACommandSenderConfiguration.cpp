/*
 * Reads the Firmware attribute of the first ConfigurationData element in the reply as the
 * printer's firmware version.
 */
#include "CDiagraphOPCUACommandSenderConfiguration.h"

void CDiagraphOPCUACommandSenderConfiguration::Parse(const pugi::xml_document& document, TStatusResult& result,
                                                     TDiagraphOPCUAStatusResult&) {
  // Without a ConfigurationData element the node is null, its attribute is null too, and no value
  // is added.
  const pugi::xml_node configuration = document.select_node(L".//ConfigurationData").node();
  // An empty firmware text is still the printer's answer.
  if (const pugi::xml_attribute firmware = configuration.attribute(L"Firmware"))
    result.AddValue(FirmwareVersion, TParameterValue(firmware.value()));
}
