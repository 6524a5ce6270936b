#pragma once
// The firmware query: the version attribute of response / version.

#include "CMperiaCommon.h"

class CMperiaFirmware : public CMperiaCommon {
public:
  const char* GetCommandName() override { return "version"; }
  DWORD ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult& data) override;
};
