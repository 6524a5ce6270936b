// Job lines to coders that answer each line at once, on a network port whose empty read waits the
// monitor's read time-out for a LAN job (3000 ms): the lines that get through a second. A read that
// went on past the answer to an empty read would cost every line that whole time-out.

#include "DriverDevmode.h"
#include "KeyencePrinter.h"
#include "SpoolerStandIn.h"
#include "UltimatePrinter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int LINES_PER_JOB = 20;
const wchar_t* const PRINTER = L"Label Printer";

// One job of 20 lines a round, each line made by line(i), to a coder of the language dwLanguage.
template <class TCoder>
void CoderLines(benchmark::State& state, DWORD dwLanguage, std::string (*line)(int)) {
  CSpoolerStandIn spooler;
  TCoder coder;
  coder.WaitLikeANetworkPort();
  TModelPrinter model;
  model.strName = PRINTER;
  model.vecDevmode = CDriverDevmode(200).LayoutA(dwLanguage).Bytes();
  spooler.Model().PutPrinter(model);
  HANDLE hPort = spooler.OpenPort(L"LAN001", PRINTER, coder);
  std::string strJob;
  for (int i = 0; i < LINES_PER_JOB; ++i) strJob += line(i);
  DWORD dwJobId = 1;
  for (auto _ : state) {
    spooler.Model().AddJob(PRINTER, {dwJobId, L"Labels", 0, {}, {}});
    spooler.StartDoc(hPort, PRINTER, dwJobId++, L"Labels");
    if (!spooler.Write(hPort, strJob).bResult) state.SkipWithError("the coder refused the job");
    spooler.EndDoc(hPort);
  }
  spooler.ClosePort(hPort);
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * LINES_PER_JOB, benchmark::Counter::kIsRate);
}

std::string KeyenceCommand(int i) { return "BC" + std::to_string(i) + "\r"; }
std::string UltimateLine(int i) { return "SetVariable;Field" + std::to_string(i) + ";Value;\r\n"; }

void KeyenceLines(benchmark::State& state) { CoderLines<CKeyencePrinter>(state, 71, KeyenceCommand); }
void UltimateLines(benchmark::State& state) { CoderLines<CUltimatePrinter>(state, 74, UltimateLine); }

BENCHMARK(KeyenceLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UltimateLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
