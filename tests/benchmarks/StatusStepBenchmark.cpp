// One job-time status step through the real DLL: a status-request marker in the job makes the
// monitor ask a simulated SLCS printer, which answers at once. What counts is the monitor's own CPU
// time per step; the read pass's pause after a read is waiting, not work.

#include "DriverDevmode.h"
#include "DriverRecords.h"
#include "SLCSPrinter.h"
#include "SpoolerStandIn.h"

#include <benchmark/benchmark.h>

namespace {

void JobTimeStatusStep(benchmark::State& state) {
  CSpoolerStandIn spooler;
  CSLCSPrinter printer;
  TModelPrinter model;
  model.strName = L"Label Printer";
  model.vecDevmode = CDriverDevmode(200).LayoutA(99).Bytes();
  spooler.Model().PutPrinter(model);
  spooler.Model().AddJob(L"Label Printer", {1, L"Labels", 0, {}, {}});
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", printer);
  spooler.StartDoc(hPort, L"Label Printer", 1, L"Labels");
  DriverRecords::TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 2;  // in-band status requests allowed
  // The settings record's own poll runs with the data behind it.
  spooler.Write(hPort, DriverRecords::SettingsRecord(settings) + "^XA^XZ");
  const std::string strStep = DriverRecords::StatusRequestMarker() + "^XA^XZ";
  const int nRequestsBefore = printer.StatusRequests();
  for (auto _ : state) spooler.Write(hPort, strStep);
  if (printer.StatusRequests() - nRequestsBefore != static_cast<int>(state.iterations()))
    state.SkipWithError("not every step asked the printer");
  spooler.EndDoc(hPort);
  spooler.ClosePort(hPort);
}

BENCHMARK(JobTimeStatusStep)->Unit(benchmark::kMicrosecond);

}  // namespace
