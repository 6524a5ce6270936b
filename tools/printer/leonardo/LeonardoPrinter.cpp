/*
 * Builds the status request and response XML, plus the Level and Status pieces tests place inside
 * PrinterInfo. The printer answers each byte-exact request with a response wrapped around its
 * current PrinterInfo.
 */
#include "LeonardoPrinter.h"

const std::string CLeonardoPrinter::REQUEST =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StatusRequest Version=\"0\"> </StatusRequest>";

std::string CLeonardoPrinter::Response(const std::string& strPrinterInfo) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StatusResponse Version=\"0\"><PrinterInfo>" + strPrinterInfo +
         "</PrinterInfo></StatusResponse>";
}

std::string CLeonardoPrinter::Level(const std::string& strInk, const std::string& strText) {
  return "<Level Ink=\"" + strInk + "\">" + strText + "</Level>";
}

std::string CLeonardoPrinter::Status(const std::string& strId) { return "<Status StatusId=\"" + strId + "\"/>"; }

// Levels(100, 100, 100, 100), the default, gives four Level elements from Black to Magenta, each
// with the text "100".
std::string CLeonardoPrinter::Levels(int nBlack, int nCyan, int nYellow, int nMagenta) {
  return Level("Black", std::to_string(nBlack)) + Level("Cyan", std::to_string(nCyan)) +
         Level("Yellow", std::to_string(nYellow)) + Level("Magenta", std::to_string(nMagenta));
}

void CLeonardoPrinter::SetPrinterInfo(const std::string& strPrinterInfo) { SetLocked(m_strPrinterInfo, strPrinterInfo); }

// The request text doubles as its kind, so this counts the exact requests answered.
int CLeonardoPrinter::Requests() const { return RequestCount(REQUEST); }

CLeonardoPrinter::TScan CLeonardoPrinter::ScanRequest(std::string_view bytes) const {
  // The fixed request is both the pattern and the kind.
  return ScanFixed(bytes, REQUEST, REQUEST);
}

std::string CLeonardoPrinter::Answer(std::string_view, const std::string&) { return Response(m_strPrinterInfo); }
