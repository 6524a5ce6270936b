#pragma once
// The print counter query: the installation's total count of prints.

#include "CMperiaCommon.h"

class CMperiaTotalPrintCount : public CMperiaCommon {
public:
  const char* GetCommandName() override { return "getPrintCount"; }
  // The count is the text of response / getPrintCount, read as a 32-bit counter.
  DWORD ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult& data) override;
  virtual void StoreCount(DWORD dwCount, TStatusResult& result);
};
