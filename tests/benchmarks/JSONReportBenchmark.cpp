// Building and writing the JSON status report of a full status (20 status entries, 8 consumables
// with two parameters each, 10 device parameters), its texts translated into German from a
// translation file. The translation tables are loaded by the first report; what counts is every
// report after it, as a status application polling the printer sees them.

#include "DriverFilesSystem.h"
#include "JSONDocument.h"
#include "JSONGenerator.h"
#include "LMTrans.h"
#include "StatusResult.h"
#include "StatusTexts.h"
#include "TranslationWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD GERMAN = 4;

// Builds the status every round reports. Its 20 entries take the ids from PaperJam on, and their
// kinds cycle through the four listed types by i % 4, so entry 5 is a warning. Their native codes
// run from 100 to 119. Each of the 8 consumables from Ink on gets a percent level of 12.5 * i +
// 0.333; for i = 3 that is 37.833, which the report shows as "37.83". The ten device parameters
// all have different ids, so AddValue keeps every one.
TStatusResult FullStatus() {
  TStatusResult result;
  result.m_ePrinterType = PRINTER_TYPE_THERMAL_TRANSFER_LABEL;
  result.m_eOperationState = OPERATION_PRINTING;
  const EStatusType aTypes[] = {STATUS_TYPE_ERROR, STATUS_TYPE_WARNING, STATUS_TYPE_INFO, STATUS_TYPE_WARNING_STOPPED};
  for (DWORD i = 0; i < 20; ++i)
    result.AddStatusEntry(static_cast<EStatusID>(PaperJam + i), aTypes[i % 4], L"E" + std::to_wstring(i), 100 + i);
  for (DWORD i = 0; i < 8; ++i) {
    const auto eConsumable = static_cast<EConsumableID>(Ink + i);
    result.AddConsumableValue(eConsumable, Level, TParameterValue(12.5 * i + 0.333, UNIT_PERCENT));
    result.AddConsumableValue(eConsumable, ExpiryDate, TParameterValue(TDateText{L"2025-12-31"}));
  }
  result.AddValue(FirmwareVersion, TParameterValue(L"V4.2.1"));
  result.AddValue(TotalPrintCount, TParameterValue(static_cast<int64_t>(1234567), UNIT_NONE));
  result.AddValue(TotalPrintLength, TParameterValue(4711.25, UNIT_M));
  result.AddValue(CurrentJob, TParameterValue(L"Labels 4x6"));
  result.AddValue(JobSelectionDate, TParameterValue(TDateTimeText{L"2024-06-01 08:00:00"}));
  result.AddValue(BatchPrintCount, TParameterValue(static_cast<int64_t>(250), UNIT_NONE));
  result.AddValue(HeadCleanDistance, TParameterValue(120.0, UNIT_M));
  result.AddValue(HeadReplaceDistance, TParameterValue(50000.0, UNIT_M));
  result.AddValue(SerialNumber, TParameterValue(L"SN-0042"));
  result.AddValue(TotalJetRunTime, TParameterValue(static_cast<int64_t>(512), UNIT_HOURS));
  return result;
}

// German for every text the report translates.
std::wstring WriteGermanFile(const TStatusResult& result) {
  // Maps each English text to itself with a "DE " prefix. Texts that come up more than once are
  // added each time, for example a consumable's texts once per parameter.
  TTranslationLanguage german{L"German", {}};
  auto add = [&](LPCWSTR pEnglish) { german.vecTexts.emplace_back(pEnglish, std::wstring(L"DE ") + pEnglish); };
  for (const TStatusEntry& entry : result.m_vecStatus) {
    add(EStatusIDToShortString(entry.m_eID));
    add(EStatusIDToLongString(entry.m_eID));
  }
  for (const TConsumableParameter& parameter : result.m_vecConsumableParameters) {
    add(EConsumableIDToShortString(parameter.m_eConsumable));
    add(EConsumableIDToLongString(parameter.m_eConsumable));
    add(EParameterIDToShortString(parameter.m_eParameter));
    add(EParameterIDToLongString(parameter.m_eParameter));
  }
  for (const TDeviceParameter& parameter : result.m_vecDeviceParameters) {
    add(EParameterIDToShortString(parameter.m_eParameter));
    add(EParameterIDToLongString(parameter.m_eParameter));
  }
  // The file has a fixed name in the temp folder, so every run writes the same path.
  wchar_t szTemp[MAX_PATH];
  GetTempPathW(MAX_PATH, szTemp);
  const std::wstring strPath = std::wstring(szTemp) + L"Stelbrin_JSONReportBenchmark.trans";
  WriteTranslationFile(strPath, CTranslationWriter().Compressed(MakeTranslationXml({german})));
  return strPath;
}

// The first generator runs before timing starts, so the loading of the translation tables is not
// counted.
void JsonReportOfAFullStatus(benchmark::State& state) {
  const TStatusResult result = FullStatus();
  CDriverFilesSystem system;
  system.m_vecDependentFiles = {WriteGermanFile(result)};
  LMTrans trans(system, L"Label Printer");
  CJSONDocument document;
  CJSONGenerator(result, L"Label Printer", L"status3", GERMAN, &document, &trans, false);
  // If the first entry's German short text is missing, the benchmark is skipped instead of timing
  // an untranslated report.
  if (std::wstring(document.GetText()).find(L"\"DE Paper jam\"") == std::wstring::npos)
    state.SkipWithError("the report is not translated");
  for (auto _ : state) {
    // Each round starts from an empty document, so the text measured after the loop is one report
    // only.
    document.Clear();
    CJSONGenerator generator(result, L"Label Printer", L"status3", GERMAN, &document, &trans, false);
    // Using the report's data keeps the generator's work from being optimized away.
    benchmark::DoNotOptimize(generator.GetReport().data());
  }
  // The counter counts bytes, not characters: 5000 characters of two-byte wchar_t give 10000.
  state.counters["bytes"] = static_cast<double>(document.GetTextLength() * sizeof(wchar_t));
}

BENCHMARK(JsonReportOfAFullStatus)->Unit(benchmark::kMicrosecond);

}  // namespace
