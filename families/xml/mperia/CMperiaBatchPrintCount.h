#pragma once
// The batch counter query: the count of prints of the selected message, asked for by its path.

#include "CMperiaTotalPrintCount.h"

class CMperiaBatchPrintCount : public CMperiaTotalPrintCount {
public:
  // " msg='" and the job path the JobName query left, escaped for the attribute.
  std::string GetExtraAttributes(const TMperiaStatusResult& data) override;
  void StoreCount(DWORD dwCount, TStatusResult& result) override;
};
