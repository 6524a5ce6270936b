#pragma once
// The selected-message query: the message the installation prints, which is the current job and,
// with the installation's name in front, the path the batch counter is asked for.

#include "CMperiaCommon.h"

class CMperiaJobName : public CMperiaCommon {
public:
  const char* GetCommandName() override { return "getSelected"; }
  DWORD ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult& data) override;
};
