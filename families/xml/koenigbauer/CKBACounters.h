#pragma once
// The counters query: the label the printer has selected and its total and production counters.

#include "CKBACommon.h"

class CKBACounters : public CKBACommon {
public:
  const char* GetRequest() override;
  DWORD Parse(const std::string& strReply, TStatusResult& result) override;
};
