// Job data through the real DLL into a lower port monitor that copies every byte away, against the
// same bytes copied into that monitor directly.

#include "DriverDevmode.h"
#include "DriverRecords.h"
#include "SpoolerStandIn.h"

#include <benchmark/benchmark.h>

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

// One long job through the monitor; bScanning starts it with the driver's settings record, which
// keeps the scanner looking for markers in all that follows.
void MonitorWrite(benchmark::State& state, bool bScanning, size_t nEscEvery) {
  CSpoolerStandIn spooler;
  CSinkPortMonitor sink;
  TModelPrinter model;
  model.strName = L"Label Printer";
  model.vecDevmode = CDriverDevmode(200).LayoutA(0).Bytes();
  spooler.Model().PutPrinter(model);
  spooler.Model().AddJob(L"Label Printer", {1, L"Labels", 0, {}, {}});
  HANDLE hPort = spooler.OpenPort(L"USB001", L"Label Printer", sink);
  spooler.StartDoc(hPort, L"Label Printer", 1, L"Labels");
  if (bScanning) spooler.Write(hPort, DriverRecords::SettingsRecord({}));
  std::string strData = JobData(nEscEvery);
  for (auto _ : state) {
    if (spooler.Write(hPort, strData, BLOCK_SIZE).cbTaken != strData.size()) state.SkipWithError("data not taken");
  }
  spooler.EndDoc(hPort);
  spooler.ClosePort(hPort);
  state.SetBytesProcessed(int64_t(state.iterations()) * JOB_SIZE);
}

BENCHMARK(PlainCopy);
BENCHMARK_CAPTURE(MonitorWrite, plain_data, false, 0);
BENCHMARK_CAPTURE(MonitorWrite, plain_data_scanned, true, 0);
BENCHMARK_CAPTURE(MonitorWrite, esc_every_64_bytes_scanned, true, 64);
BENCHMARK_CAPTURE(MonitorWrite, esc_every_8_bytes_scanned, true, 8);

}  // namespace

BENCHMARK_MAIN();
