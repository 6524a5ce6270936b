#pragma once
// The counters query: the label the printer has selected and its total and production counters.

#include "CKBACommon.h"

// The number at the start of a counter's text, as the printer's 32-bit counter: leading blanks are
// passed over, no digit gives 0, and a number beyond 32 bits gives 4294967295.
DWORD ReadKBACounter(const std::string& strText);

class CKBACounters : public CKBACommon {
public:
  const char* GetRequest() override;
  DWORD Parse(const std::string& strReply, TStatusResult& result) override;
};
