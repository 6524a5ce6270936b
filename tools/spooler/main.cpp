// The spooler stand-in as a program: prints a sample job through the real Stelbrin.dll to a
// simulated printer and to a network printer (a loopback listener of its own, or the address given
// with --tcp), and shows what the printers received and what the spooler's job was told.

#include "DriverDevmode.h"
#include "DriverRecords.h"
#include "LoopbackPrinter.h"
#include "SLCSPrinter.h"
#include "ZebraPrinter.h"
#include "SimulatedPrinter.h"
#include "SpoolerStandIn.h"
#include "StatusApplication.h"
#include "TcpPortMonitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

void Say(const char* pszFormat, auto... args) {
  std::printf(pszFormat, args...);
  std::printf("\n");
  std::fflush(stdout);
}

std::string Narrow(const std::wstring& str) { return std::string(str.begin(), str.end()); }

// A Windows error code and what it means, as the system words it.
std::string ErrorText(DWORD dwError) {
  char szText[256] = "";
  DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, szText,
                             sizeof(szText), nullptr);
  while (cch > 0 && (szText[cch - 1] == '\n' || szText[cch - 1] == '\r' || szText[cch - 1] == '.')) szText[--cch] = 0;
  return std::to_string(dwError) + (cch ? " (" + std::string(szText) + ")" : "");
}

// Bytes as text, with control bytes as <hex>.
std::string Printable(const std::string& strBytes) {
  std::string strText;
  for (unsigned char ch : strBytes) {
    char szHex[8];
    std::snprintf(szHex, sizeof(szHex), "<%02x>", ch);
    strText += ch >= 0x20 && ch < 0x7F ? std::string(1, static_cast<char>(ch)) : std::string(szHex);
  }
  return strText;
}

const wchar_t* CommandName(DWORD dwCommand) {
  switch (dwCommand) {
    case JOB_CONTROL_DELETE: return L"delete";
    case JOB_CONTROL_SENT_TO_PRINTER: return L"sent to printer";
    case JOB_CONTROL_LAST_PAGE_EJECTED: return L"last page ejected";
    default: return L"other";
  }
}

// The sample job a label printer driver would send: its settings record, then the label.
std::string SampleJob() {
  return DriverRecords::SettingsRecord({}) + "^XA^FO50,50^A0N,40,40^FDHello from Stelbrin^FS^XZ" +
         DriverRecords::DroppedMarker("for the monitor only");
}

// A job whose settings record lets the monitor ask the printer for its status while it prints.
std::string SampleJobAskingForStatus() {
  DriverRecords::TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 2;
  return DriverRecords::SettingsRecord(settings) + "^XA^FO50,50^A0N,40,40^FDHello^FS^XZ";
}

// Prints a job on a port for a printer of the given language and tells what happened.
void PrintSampleJob(CSpoolerStandIn& spooler, const std::wstring& strPort, const std::wstring& strPrinter,
                    DWORD dwJobId, CLowerPortMonitor& lower, DWORD dwLanguage = 0,
                    const std::string& strJob = SampleJob()) {
  TModelPrinter model;
  model.strName = strPrinter;
  model.vecDevmode = CDriverDevmode(200).LayoutA(dwLanguage).Bytes();
  spooler.Model().PutPrinter(model);
  spooler.Model().AddJob(strPrinter, {dwJobId, L"Sample label", 0, {}, {}});

  HANDLE hPort = spooler.OpenPort(strPort, strPrinter, lower);
  if (!hPort) {
    Say("  pfnOpenPortEx(\"%s\") failed with error %s", Narrow(strPort).c_str(), ErrorText(GetLastError()).c_str());
    return;
  }
  Say("  pfnOpenPortEx(\"%s\", printer \"%s\") opened the port", Narrow(strPort).c_str(), Narrow(strPrinter).c_str());
  if (!spooler.StartDoc(hPort, strPrinter, dwJobId, L"Sample label")) {
    Say("  pfnStartDocPort failed with error %s", ErrorText(GetLastError()).c_str());
  } else {
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob, 16);
    Say("  pfnWritePort took %zu of %zu bytes in %d calls of 16 bytes%s", outcome.cbTaken, strJob.size(),
        outcome.nCalls, outcome.bResult ? "" : (" and failed with error " + ErrorText(outcome.dwError)).c_str());
    Say("  pfnEndDocPort %s", spooler.EndDoc(hPort) ? "ended the job" : "failed");
  }
  Say("  pfnClosePort %s", spooler.ClosePort(hPort) ? "closed the port" : "failed");

  TModelJob job = spooler.Model().GetJob(strPrinter, dwJobId);
  // The monitor sets a job's text again at every status step; a text set several times in a row is
  // shown once, with how often.
  const std::vector<std::wstring>& vecTexts = job.vecStatusTexts;
  for (size_t i = 0, n = 1; i < vecTexts.size(); i += n) {
    for (n = 1; i + n < vecTexts.size() && vecTexts[i + n] == vecTexts[i];) ++n;
    Say("  the job's status text: \"%s\"%s", Narrow(vecTexts[i]).c_str(),
        n > 1 ? (" (set " + std::to_string(n) + " times)").c_str() : "");
  }
  for (DWORD dwCommand : job.vecCommands) Say("  the job was marked: %s", Narrow(CommandName(dwCommand)).c_str());
}

// The status application asks a port for the printer's status block, passes a request through to
// the printer, reading its answer, and asks for the status report.
void ShowPrivateProtocol(CSpoolerStandIn& spooler, const std::wstring& strPort, const std::wstring& strPrinter,
                         CLowerPortMonitor& lower) {
  HANDLE hPort = spooler.OpenPort(strPort, strPrinter, lower);
  CSpoolerStandIn::TDataAnswer status = spooler.GetPrinterData(hPort, L"QVMGetStatus", sizeof(TPrinterStatus));
  TPrinterStatus block{};
  memcpy(&block, status.strOutput.data(), std::min(status.strOutput.size(), sizeof(block)));
  Say("  QVMGetStatus returned a block of %lu bytes: status code %ld, printer codes %d %d", status.cbReturned,
      static_cast<long>(block.nStatusCode), block.anNativeCodes[0], block.anNativeCodes[1]);
  CSpoolerStandIn::TDataAnswer passed = spooler.GetPrinterData(hPort, L"QVMPassThroughExPort^cp\r\n", 64);
  Say("  QVMPassThroughExPort sent \"^cp\" and the printer answered %s", Printable(passed.strOutput).c_str());
  CSpoolerStandIn::TDataAnswer report =
      spooler.GetPrinterData(hPort, LR"(QVMGetJSON{"version":1,"responseType":"status3"})", 1 << 16);
  std::wstring strReport(reinterpret_cast<const wchar_t*>(report.strOutput.data()),
                         report.strOutput.size() / sizeof(wchar_t));
  Say("  QVMGetJSON returned %lu bytes, the status report:\n%s", report.cbReturned, Narrow(strReport.c_str()).c_str());
  spooler.ClosePort(hPort);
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
    PrintSampleJob(spooler, L"USB001", L"Simulated Label Printer", 1, printer);
    for (const CSimulatedPrinter::TDocument& document : printer.Documents())
      Say("  the printer received document \"%s\": %s", Narrow(document.strName).c_str(),
          Printable(document.strData).c_str());

    std::unique_ptr<CLoopbackPrinter> pLoopback;
    if (strTcpAddress.empty()) {
      pLoopback = std::make_unique<CLoopbackPrinter>();
      strTcpAddress = pLoopback->Address();
    }
    Say("Network printer at tcp:%s on port LAN_%s:", strTcpAddress.c_str(), strTcpAddress.c_str());
    CTcpPortMonitor network(strTcpAddress);
    PrintSampleJob(spooler, std::wstring(L"LAN_") + std::wstring(strTcpAddress.begin(), strTcpAddress.end()),
                   L"Network Label Printer", 2, network);
    if (pLoopback) {
      // The port closed the connection; what it sent may still be on its way.
      if (!pLoopback->WaitForClosedConnections(1, 5000)) Say("  the connection was still open after 5 s");
      Say("  the printer received: %s", Printable(pLoopback->Received()).c_str());
    }

    Say("SLCS printer (language 99) out of paper on port USB002, with the status application running:");
    CStatusApplication application(L"SLCS Label Printer");
    CSLCSPrinter slcs;
    slcs.SetStatusWord(0x8000);
    PrintSampleJob(spooler, L"USB002", L"SLCS Label Printer", 3, slcs, 99, SampleJobAskingForStatus());
    Say("  the printer was asked for its status %d time(s)", slcs.StatusRequests());
    const TPrinterStatus& slot = application.Slot();
    Say("  the status application's slot: printer \"%s\", job \"%s\", status code %ld, printer codes %d %d %d",
        slot.szPrinterName, slot.szJobName, static_cast<long>(slot.nStatusCode), slot.anNativeCodes[0],
        slot.anNativeCodes[1], slot.anNativeCodes[2]);
    Say("The status application asks the SLCS printer on port USB002:");
    ShowPrivateProtocol(spooler, L"USB002", L"SLCS Label Printer", slcs);

    Say("Zebra printer (language 22) with its print head open on port USB003:");
    CZebraPrinter zebra;
    zebra.SetErrors(0x4);
    PrintSampleJob(spooler, L"USB003", L"Zebra Label Printer", 4, zebra, 22, SampleJobAskingForStatus());
    Say("  the printer received: %s", Printable(zebra.Documents().at(0).strData).c_str());
    HANDLE hZebra = spooler.OpenPort(L"USB003", L"Zebra Label Printer", zebra);
    CSpoolerStandIn::TDataAnswer status = spooler.GetPrinterData(hZebra, L"QVMGetStatus", sizeof(TPrinterStatus));
    TPrinterStatus block{};
    memcpy(&block, status.strOutput.data(), std::min(status.strOutput.size(), sizeof(block)));
    Say("  QVMGetStatus: status code %ld (the printer's own code for a head that is open)",
        static_cast<long>(block.nStatusCode));
    spooler.ClosePort(hZebra);
    return 0;
  } catch (const std::exception& e) {
    Say("error: %s", e.what());
    return 1;
  }
}
