#pragma once
// A simulated Leonardo laser marker: it answers each XML status request with an XML status
// response whose PrinterInfo element can be changed while a job runs.

#include "RequestScanningPrinter.h"

class CLeonardoPrinter : public CRequestScanningPrinter {
public:
  // The request as the printer expects it, byte for byte.
  static const std::string REQUEST;

  // The printer's answer around the given PrinterInfo content.
  static std::string Response(const std::string& strPrinterInfo);
  // <Level Ink="ink">text</Level>
  static std::string Level(const std::string& strInk, const std::string& strText);
  // <Status StatusId="id"/>
  static std::string Status(const std::string& strId);
  // The four levels in the printer's order, as numbers.
  static std::string Levels(int nBlack, int nCyan, int nYellow, int nMagenta);

  void SetPrinterInfo(const std::string& strPrinterInfo);
  int Requests() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strPrinterInfo = Levels(100, 100, 100, 100);
};
