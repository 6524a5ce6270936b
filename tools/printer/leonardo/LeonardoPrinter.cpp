#include "LeonardoPrinter.h"

#include <algorithm>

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

std::string CLeonardoPrinter::Levels(int nBlack, int nCyan, int nYellow, int nMagenta) {
  return Level("Black", std::to_string(nBlack)) + Level("Cyan", std::to_string(nCyan)) +
         Level("Yellow", std::to_string(nYellow)) + Level("Magenta", std::to_string(nMagenta));
}

void CLeonardoPrinter::SetPrinterInfo(const std::string& strPrinterInfo) { SetLocked(m_strPrinterInfo, strPrinterInfo); }

int CLeonardoPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRequests;
}

void CLeonardoPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(REQUEST)) != std::string::npos;) {
    m_strPending.erase(0, nAt + REQUEST.size());
    ++m_nRequests;
    SendLocked(Response(m_strPrinterInfo));
  }
  // Keep what may be the start of the next request.
  m_strPending.erase(0, m_strPending.size() - std::min(m_strPending.size(), REQUEST.size() - 1));
}
