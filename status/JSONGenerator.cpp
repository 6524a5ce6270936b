#include "JSONGenerator.h"

#include "ConsumableParameters.h"
#include "Exception.h"
#include "JSONDocument.h"
#include "LMTrans.h"
#include "StatusEnums.h"
#include "StatusResult.h"
#include "StatusTexts.h"

#include <cmath>
#include <unordered_set>

namespace {

constexpr const char* SOURCE_FILE = "JSONGenerator";
constexpr const char* FUNCTION = "CJSONGenerator::CJSONGenerator";

// Floating-point values are reported to the hundredth.
constexpr int FLOAT_DECIMAL_PLACES = 2;

// Half away from zero to the hundredth; the writer's limit of two decimal places then cuts nothing
// but the binary noise of the multiplication.
double RoundToReportedPlaces(double dValue) {
  const double dUnit = 1.0 / std::pow(10.0, FLOAT_DECIMAL_PLACES);
  return std::round(dValue / dUnit) * dUnit;
}

// One object of the report (a consumable with its parameters included) fits in a chunk of this
// size; the report's documents for single objects take no more, since a large chunk for every
// object would cost more than the rest of the report.
constexpr size_t OBJECT_POOL_CHUNK_SIZE = 4096;

// Each object is built in a document of its own and then copied into its array.
class CReportWriter {
public:
  CReportWriter(CJSONDocument& report, LMTrans& trans, DWORD dwLanguage)
      : m_report(report), m_trans(trans), m_dwLanguage(dwLanguage) {}

  void AddStatus(const TStatusEntry& entry, bool bHardwareDescription) {
    CJSONDocument status(OBJECT_POOL_CHUNK_SIZE);
    status.AddStringMember(L"item", EStatusTypeToString(entry.m_eType));
    status.AddStringMember(L"type", L"string");
    status.AddStringMember(L"internalId", EStatusIDToString(entry.m_eID));
    status.AddStringMember(L"shortString", Translate(EStatusIDToShortString(entry.m_eID)));
    status.AddStringMember(L"longString", Translate(EStatusIDToLongString(entry.m_eID)));
    if (bHardwareDescription && !entry.m_strHardwareDescription.empty())
      status.AddStringMember(L"hardwareDescription", entry.m_strHardwareDescription.c_str());
    m_report.AppendToArray(L"deviceStatus", status.Root());
  }

  // The consumable with its parameters in the order the result holds them.
  void AddConsumable(DWORD dwConsumable, const TStatusResult& result) {
    CJSONDocument consumable(OBJECT_POOL_CHUNK_SIZE);
    consumable.AddStringMember(L"item", L"consumable");
    consumable.AddStringMember(L"internalId", EConsumableIDToString(dwConsumable));
    consumable.AddStringMember(L"shortDescription", Translate(EConsumableIDToShortString(dwConsumable)));
    consumable.AddStringMember(L"longDescription", Translate(EConsumableIDToLongString(dwConsumable)));
    consumable.AddArrayMember(L"consumableParameters");
    for (const TConsumableParameter& parameter : result.m_vecConsumableParameters)
      if (parameter.m_eConsumable == dwConsumable)
        AddParameter(consumable, L"consumableParameters", parameter.m_eParameter, parameter.m_value);
    m_report.AppendToArray(L"deviceConsumables", consumable.Root());
  }

  void AddDeviceParameter(const TDeviceParameter& parameter) {
    AddParameter(m_report, L"deviceParameters", parameter.m_eParameter, parameter.m_value);
  }

private:
  LPCWSTR Translate(LPCWSTR pEnglish) { return m_trans.Translate(pEnglish, m_dwLanguage); }

  void AddParameter(CJSONDocument& target, LPCWSTR pArray, EParameterID eParameter, const TParameterValue& value) {
    CJSONDocument parameter(OBJECT_POOL_CHUNK_SIZE);
    parameter.AddStringMember(L"item", L"state");
    parameter.AddStringMember(L"type", EParameterValueTypeToString(value.m_eValueType));
    parameter.AddStringMember(L"internalId", EParameterIDToString(eParameter));
    parameter.AddStringMember(L"unit", EParameterUnitToString(value.m_eUnit));
    switch (value.m_eValueType) {
      case VALUE_TYPE_FLOAT: {
        // Once a report holds a fraction, its document writes two places for good.
        parameter.SetMaxDecimalPlaces(FLOAT_DECIMAL_PLACES);
        m_report.SetMaxDecimalPlaces(FLOAT_DECIMAL_PLACES);
        TJsonValue number(RoundToReportedPlaces(value.m_dValue));
        parameter.AddMember(L"value", number);
        break;
      }
      case VALUE_TYPE_INTEGER:
        parameter.AddValueMember(value.m_nValue);
        break;
      default:
        parameter.AddStringMember(L"value", value.ToString().c_str());
        break;
    }
    parameter.AddStringMember(L"shortDescription", Translate(EParameterIDToShortString(eParameter)));
    parameter.AddStringMember(L"longDescription", Translate(EParameterIDToLongString(eParameter)));
    target.AppendToArray(pArray, parameter.Root());
  }

  CJSONDocument& m_report;
  LMTrans& m_trans;
  DWORD m_dwLanguage;
};

}  // namespace

CJSONGenerator::CJSONGenerator(const TStatusResult& result, LPCWSTR pPrinterName, LPCWSTR pResponseType,
                               DWORD dwLanguage, CJSONDocument* pJson, LMTrans* pTrans, bool bHardwareDescription) {
  AssertOrThrow(pPrinterName != nullptr, "printerName == NULL", SOURCE_FILE, 10, FUNCTION);
  AssertOrThrow(pResponseType != nullptr, "responseType == NULL", SOURCE_FILE, 11, FUNCTION);
  AssertOrThrow(pJson != nullptr, "pJson == NULL", SOURCE_FILE, 12, FUNCTION);
  AssertOrThrow(pTrans != nullptr, "pTrans == NULL", SOURCE_FILE, 13, FUNCTION);
  CJSONDocument& report = *pJson;
  CReportWriter writer(report, *pTrans, dwLanguage);

  report.AddStringMember(L"$schema", L"LM_GetJSONStatusFromPrinter.jschema");
  report.AddStringMember(L"printerName", pPrinterName);
  // The report's own format version, whatever version the request named.
  report.AddStringMember(L"version", L"1");
  report.AddStringMember(L"responseType", pResponseType);
  // Over every entry, repeated codes included.
  report.AddStringMember(L"overallStatus", EOveralllStatusToString(GetOverallStatus(result)));
  report.AddStringMember(L"operationState", EOperationStateToString(result.m_eOperationState));
  report.AddStringMember(L"printerType", EPrinterTypeToString(result.m_ePrinterType));

  // One object per code: the first entry of a code stands for it.
  report.AddArrayMember(L"deviceStatus");
  std::unordered_set<DWORD> setReported;
  for (const TStatusEntry& entry : result.m_vecStatus)
    if (setReported.insert(entry.m_eID).second) writer.AddStatus(entry, bHardwareDescription);

  const std::set<DWORD> setConsumables = CollectConsumableIDs(result);
  if (!setConsumables.empty()) {
    report.AddArrayMember(L"deviceConsumables");
    for (DWORD dwConsumable : setConsumables) writer.AddConsumable(dwConsumable, result);
  }

  if (!result.m_vecDeviceParameters.empty()) {
    report.AddArrayMember(L"deviceParameters");
    for (const TDeviceParameter& parameter : result.m_vecDeviceParameters) writer.AddDeviceParameter(parameter);
  }

  report.Write();
  m_strReport.assign(report.GetText(), report.GetTextLength());
}
