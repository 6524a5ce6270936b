// Job data through the real DLL into a lower port monitor that copies every byte away, against the
// same bytes copied into that monitor directly.

#include "DriverDevmode.h"
#include "DriverRecords.h"
#include "SpoolerStandIn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr size_t JOB_SIZE = 1 << 20;
constexpr size_t BLOCK_SIZE = 65536;

// A lower port monitor that takes every byte into a sink of its own, as a port monitor copies the
// job into its transfer buffer.
class CSinkPortMonitor : public CLowerPortMonitor {
public:
  TLowerPort* OpenPort(LPCWSTR) override { return new TLowerPort; }
  BOOL StartDocPort(TLowerPort&, LPCWSTR, DWORD, DWORD, LPBYTE) override { return TRUE; }
  BOOL WritePort(TLowerPort&, const BYTE* pData, DWORD cbData, LPDWORD pcbWritten) override {
    memcpy(m_abSink.get(), pData, std::min<size_t>(cbData, BLOCK_SIZE * 2));
    benchmark::DoNotOptimize(m_abSink.get());
    *pcbWritten = cbData;
    return TRUE;
  }
  BOOL ReadPort(TLowerPort&, BYTE*, DWORD, LPDWORD pcbRead) override {
    *pcbRead = 0;
    return TRUE;
  }
  BOOL EndDocPort(TLowerPort&) override { return TRUE; }
  BOOL SetPortTimeOuts(TLowerPort&, const COMMTIMEOUTS&) override { return TRUE; }
  void ClosePort(TLowerPort&) override {}

private:
  std::unique_ptr<BYTE[]> m_abSink = std::make_unique<BYTE[]>(BLOCK_SIZE * 2);
};

// Printer data without markers; every nth byte an ESC when nEscEvery is not 0.
std::string JobData(size_t nEscEvery) {
  std::mt19937 random(1);
  std::string strData(JOB_SIZE, '\0');
  for (size_t i = 0; i < strData.size(); ++i) {
    char ch = static_cast<char>('A' + random() % 26);
    strData[i] = nEscEvery && i % nEscEvery == 0 ? '\x1b' : ch;
  }
  return strData;
}

void PlainCopy(benchmark::State& state) {
  CSinkPortMonitor sink;
  MONITOR2 table = sink.Table();
  HANDLE hPort = nullptr;
  table.pfnOpenPort(sink.MonitorHandle(), const_cast<LPWSTR>(L"USB001"), &hPort);
  std::string strData = JobData(0);
  for (auto _ : state) {
    for (size_t i = 0; i < strData.size(); i += BLOCK_SIZE) {
      DWORD cbWritten = 0;
      table.pfnWritePort(hPort, reinterpret_cast<LPBYTE>(&strData[i]), BLOCK_SIZE, &cbWritten);
    }
  }
  table.pfnClosePort(hPort);
  state.SetBytesProcessed(int64_t(state.iterations()) * JOB_SIZE);
}

// Job time per candidate byte (ESC), the printer data around it included.
void CountCandidates(benchmark::State& state, const std::string& strData) {
  const auto nCandidates = static_cast<double>(std::count(strData.begin(), strData.end(), '\x1b'));
  if (nCandidates != 0)
    state.counters["per_candidate"] =
        benchmark::Counter(nCandidates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One long job through the monitor for the printer language dwLanguage; bScanning starts it with the
// driver's settings record, which keeps the scanner looking for markers in all that follows.
void WriteJob(benchmark::State& state, DWORD dwLanguage, bool bScanning, const std::string& strData) {
  CSpoolerStandIn spooler;
  CSinkPortMonitor sink;
  TModelPrinter model;
  model.strName = L"Label Printer";
  model.vecDevmode = CDriverDevmode(200).LayoutA(dwLanguage).Bytes();
  spooler.Model().PutPrinter(model);
  spooler.Model().AddJob(L"Label Printer", {1, L"Labels", 0, {}, {}});
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", sink);
  spooler.StartDoc(hPort, L"Label Printer", 1, L"Labels");
  if (bScanning) spooler.Write(hPort, DriverRecords::SettingsRecord({}));
  for (auto _ : state) {
    if (spooler.Write(hPort, strData, BLOCK_SIZE).cbTaken != strData.size()) state.SkipWithError("data not taken");
  }
  spooler.EndDoc(hPort);
  spooler.ClosePort(hPort);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(strData.size()));
  CountCandidates(state, strData);
}

void MonitorWrite(benchmark::State& state, bool bScanning, size_t nEscEvery) {
  WriteJob(state, 0, bScanning, JobData(nEscEvery));
}

// Sato labels: position, font and text commands (ESC H, V, L, XM, Q, Z), which the Sato command set
// does not know, are printer data; one bar code (ESC BC, its length from its own fields) per label is
// a command found, passed on as printer data with the spooler's next offer. The job starts without
// the settings record, so the Sato command set, not the driver markers alone, scans it.
void SatoJob(benchmark::State& state) {
  const std::string strLabel = "\x1bH0100\x1bV0100\x1bL0202\x1bXMSATO LABEL\x1bH0200\x1bV0300\x1b" "BC03150" "08"
                               "12345678\x1bQ1\x1bZ";
  std::string strData;
  while (strData.size() + strLabel.size() <= JOB_SIZE) strData += strLabel;
  WriteJob(state, 1, false, strData);
}

BENCHMARK(PlainCopy);
BENCHMARK_CAPTURE(MonitorWrite, plain_data, false, 0);
BENCHMARK_CAPTURE(MonitorWrite, plain_data_scanned, true, 0);
BENCHMARK_CAPTURE(MonitorWrite, esc_every_64_bytes_scanned, true, 64);
BENCHMARK_CAPTURE(MonitorWrite, esc_every_8_bytes_scanned, true, 8);
BENCHMARK(SatoJob);

}  // namespace

BENCHMARK_MAIN();
