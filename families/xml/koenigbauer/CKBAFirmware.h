#pragma once
// The firmware query: the print server's version.

#include "CKBACommon.h"

class CKBAFirmware : public CKBACommon {
public:
  const char* GetRequest() override;
  DWORD Parse(const std::string& strReply, TStatusResult& result) override;
};
