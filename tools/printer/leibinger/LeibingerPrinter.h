#pragma once
// A simulated Leibinger coder: it answers every command, a line ending in CR, with ACK CR, and
// keeps its answers until they are read.

#include "RequestScanningPrinter.h"

class CLeibingerPrinter : public CRequestScanningPrinter {
protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;
};
