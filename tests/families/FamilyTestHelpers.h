#pragma once
// What the family tests share: a family's reply reader run over received bytes, and the status
// application's JSON report read through the real DLL.

#include "SpoolerStandIn.h"

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF16<wchar_t>>;

// The frame the reader recognises in the bytes received, or nothing while the reply is not
// complete.
template <class TReader>
std::optional<std::string> ReaderFrame(TReader& reader, const std::string& strData, int nExpectedState = -1) {
  if (!reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(strData.data()), static_cast<int>(strData.size()),
                                  nExpectedState))
    return std::nullopt;
  return strData.substr(reader.m_nFrameStart, reader.m_nFrameEnd - reader.m_nFrameStart);
}

// Whether a new reader of the family finds a whole reply in the bytes; its frame into *pstrFrame
// when asked.
template <class TReader>
bool ReaderRecognises(const std::string& strData, int nExpectedState = -1, std::string* pstrFrame = nullptr) {
  TReader reader(nullptr, nullptr, nullptr);
  const std::optional<std::string> frame = ReaderFrame(reader, strData, nExpectedState);
  if (frame && pstrFrame) *pstrFrame = *frame;
  return frame.has_value();
}

// A path the build gives (Z:/...) as Windows spells it.
inline std::wstring BuildPath(const char* pszPath) {
  std::wstring strPath(pszPath, pszPath + strlen(pszPath));
  std::replace(strPath.begin(), strPath.end(), L'/', L'\\');
  return strPath;
}

// The answer to "QVMGetJSON" with the request, as text up to its terminating zero.
inline std::wstring ReportText(CSpoolerStandIn& spooler, HANDLE hPort, const std::wstring& strRequest) {
  CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, L"QVMGetJSON" + strRequest, 1 << 16);
  if (!answer.bResult) return L"";
  const std::wstring strText(reinterpret_cast<const wchar_t*>(answer.strOutput.data()),
                             answer.strOutput.size() / sizeof(wchar_t));
  return strText.c_str();
}

// The report parsed; a text that is no JSON leaves a parse error in the document.
inline JsonDocument ParseReport(const std::wstring& strText) {
  JsonDocument document;
  document.Parse(strText.c_str());
  return document;
}

// A string member of a report's object; "(none)" when it has none.
inline std::wstring MemberText(const JsonDocument::ValueType& value, const wchar_t* pszMember) {
  return value.HasMember(pszMember) && value[pszMember].IsString() ? value[pszMember].GetString() : L"(none)";
}

// The report's "overallStatus"; "(no report)" when the answer is no report.
inline std::wstring OverallStatus(CSpoolerStandIn& spooler, HANDLE hPort, const std::wstring& strRequest) {
  const JsonDocument report = ParseReport(ReportText(spooler, hPort, strRequest));
  if (report.HasParseError() || !report.IsObject() || !report.HasMember(L"overallStatus")) return L"(no report)";
  return report[L"overallStatus"].GetString();
}

// A list of the report's parameters as "id=value;" in their order (numbers in decimal).
inline std::wstring ParameterText(const JsonDocument::ValueType& list) {
  std::wstring strParameters;
  for (const auto& parameter : list.GetArray()) {
    strParameters += std::wstring(parameter[L"internalId"].GetString()) + L"=";
    const auto& value = parameter[L"value"];
    strParameters += value.IsString() ? value.GetString() : std::to_wstring(value.GetInt64());
    strParameters += L";";
  }
  return strParameters;
}

// Every consumable of the report as "Consumable: parameters" lines.
inline std::wstring ConsumablesText(const JsonDocument& report) {
  std::wstring strConsumables;
  if (!report.HasMember(L"deviceConsumables")) return strConsumables;
  for (const auto& consumable : report[L"deviceConsumables"].GetArray())
    strConsumables += std::wstring(consumable[L"internalId"].GetString()) + L": " +
                      ParameterText(consumable[L"consumableParameters"]) + L"\n";
  return strConsumables;
}

// The printer's settings make every job's end wait for a good status (check type 5).
inline void WaitForGoodStatusAtJobEnd(CSpoolerStandIn& spooler, const wchar_t* pszPrinter) {
  const std::wstring strKey = CInMemoryRegistry::PrinterDriverDataKey(pszPrinter);
  spooler.Registry().SetDword(strKey, L"StatusRequestMode", 1);
  spooler.Registry().SetDword(strKey, L"StatusDelayMode", 5);
}

// Whether the job's end (pfnEndDocPort) comes back, with success, within the bound. A call still
// running then is waited for when this returns: use it where the end must not be held.
inline bool JobEndReturnsWithin(CSpoolerStandIn& spooler, HANDLE hPort, std::chrono::seconds bound) {
  std::future<BOOL> end = std::async(std::launch::async, [&spooler, hPort] { return spooler.EndDoc(hPort); });
  return end.wait_for(bound) == std::future_status::ready && end.get();
}
