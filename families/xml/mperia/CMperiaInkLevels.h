#pragma once
// The ink level query: every inkLevel of every head of the installation, as a fraction; the
// lowest level from 0 to 100 percent is the installation's ink level.

#include "CMperiaCommon.h"

// The percentage of a level text: the fraction at its start read at 32-bit precision and
// multiplied by 100 in 32 bits (so 0.29 gives 29), truncated toward zero. A text without a number,
// or one beyond the 32-bit range, reads as the fraction -1 (-100 percent).
int MperiaInkPercent(const std::wstring& strLevel);

class CMperiaInkLevels : public CMperiaCommon {
public:
  const char* GetCommandName() override { return "getInkLevels"; }
  DWORD ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult& data) override;
};
