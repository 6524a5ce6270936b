/*
 * Takes CR-ended lines as commands and answers each with ACK CR.
 */
#include "LeibingerPrinter.h"

#include "AsciiControl.h"

CLeibingerPrinter::TScan CLeibingerPrinter::ScanRequest(std::string_view bytes) const {
  // An empty buffer or one starting with ESC holds no command.
  if (bytes.empty() || bytes[0] == ESC) return {};
  const size_t nCr = bytes.find('\r');
  return nCr == std::string_view::npos ? TScan(EScan::NeedMore) : TScan(EScan::Request, nCr + 1, "command");
}

std::string CLeibingerPrinter::Answer(std::string_view, const std::string&) { return std::string{ACK, '\r'}; }
