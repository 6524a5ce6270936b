// The spooler stand-in as a program: drives the real Stelbrin.dll against a simulated printer and
// against a network printer (a loopback listener of its own, or the address given with --tcp).

#include "LoopbackPrinter.h"
#include "SimulatedPrinter.h"
#include "SpoolerStandIn.h"
#include "TcpPortMonitor.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

void Say(const char* pszFormat, auto... args) {
  std::printf(pszFormat, args...);
  std::printf("\n");
  std::fflush(stdout);
}

std::string Narrow(const std::wstring& str) { return std::string(str.begin(), str.end()); }

// Opens and closes one port through the monitor and says what the monitor and the lower port
// monitor did.
void OpenAndClosePort(CSpoolerStandIn& spooler, const std::wstring& strPort, const std::wstring& strPrinter,
                      CLowerPortMonitor& lower) {
  HANDLE hPort = spooler.OpenPort(strPort, strPrinter, lower);
  if (!hPort) {
    Say("  pfnOpenPortEx(\"%s\") failed with error %lu", Narrow(strPort).c_str(), GetLastError());
    return;
  }
  Say("  pfnOpenPortEx(\"%s\", printer \"%s\") opened the port", Narrow(strPort).c_str(),
      Narrow(strPrinter).c_str());
  BOOL bClosed = spooler.ClosePort(hPort);
  Say("  pfnClosePort %s", bClosed ? "closed it" : "failed");
}

}  // namespace

int main(int argc, char** argv) {
  std::string strTcpAddress;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--tcp") strTcpAddress = argv[i + 1];

  try {
    CSpoolerStandIn spooler;
    Say("Stelbrin.dll loaded; InitializePrintMonitor2 returned a table of %lu bytes.", spooler.Monitor().cbSize);

    Say("Simulated printer on port USB001:");
    CSimulatedPrinter printer;
    OpenAndClosePort(spooler, L"USB001", L"Simulated Label Printer", printer);
    Say("  the printer saw %d port opening(s) and %d closing(s)", printer.OpenCount(), printer.CloseCount());

    std::unique_ptr<CLoopbackPrinter> pLoopback;
    if (strTcpAddress.empty()) {
      pLoopback = std::make_unique<CLoopbackPrinter>();
      strTcpAddress = pLoopback->Address();
    }
    Say("Network printer at tcp:%s on port IP_%s:", strTcpAddress.c_str(), strTcpAddress.c_str());
    CTcpPortMonitor network(strTcpAddress);
    OpenAndClosePort(spooler, std::wstring(L"IP_") + std::wstring(strTcpAddress.begin(), strTcpAddress.end()),
                     L"Network Label Printer", network);
    return 0;
  } catch (const std::exception& e) {
    Say("error: %s", e.what());
    return 1;
  }
}
