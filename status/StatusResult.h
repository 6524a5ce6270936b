#pragma once
// What one status query collects, whatever language the printer speaks: status entries, the
// parameters of consumables and the parameters of the device, each with a typed value. Every
// family's parser fills it; the machines condense it into the status block and the JSON report is
// written from it. All records are plain values: a copy copies the texts.

#include "ConsumableParameters.h"
#include "StatusEnums.h"
#include "StatusIDs.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The printer's own status number of an entry that has none.
constexpr DWORD NO_NATIVE_CODE = 0xFFFFFFFF;

// Tags for the two text constructors of TParameterValue that are not plain strings.
struct TDateText {
  std::wstring strText;
};
struct TDateTimeText {
  std::wstring strText;
};

// A typed value. Only the fields of its type are set; the others stay empty or 0.
struct TParameterValue {
  TParameterValue() = default;
  explicit TParameterValue(const std::wstring& strValue);  // string
  explicit TParameterValue(const wchar_t* pValue);          // string; null gives an empty text
  explicit TParameterValue(const TDateText& date);          // date
  explicit TParameterValue(const TDateTimeText& dateTime);  // date and time
  // Numbers with a unit: pass an int64_t or a double; a plain int would fit both and does not compile.
  TParameterValue(int64_t nValue, EParameterUnit eUnit);  // integer
  explicit TParameterValue(DWORD nValue);                  // integer without unit
  TParameterValue(double dValue, EParameterUnit eUnit);   // floating-point

  // The value as the report and the log show it: a floating-point number with at most two
  // decimals and no trailing zeros, "-UNKNOWN TYPE-" for an undefined value.
  std::wstring ToString() const;

  EParameterValueType m_eValueType = VALUE_TYPE_UNDEFINED;
  std::wstring m_strValue;
  std::wstring m_strDate;
  std::wstring m_strDateTime;
  int64_t m_nValue = 0;
  double m_dValue = 0.0;
  EParameterUnit m_eUnit = UNIT_NONE;  // numbers only
};

struct TStatusEntry {
  EStatusType m_eType = STATUS_TYPE_ERROR;
  EStatusID m_eID = static_cast<EStatusID>(0);
  std::wstring m_strHardwareDescription;  // the printer's own wording, may be empty
  DWORD m_nNativeCode = NO_NATIVE_CODE;  // the printer's own status number
};

struct TConsumableParameter {
  EConsumableID m_eConsumable = static_cast<EConsumableID>(0);
  EParameterID m_eParameter = static_cast<EParameterID>(0);
  TParameterValue m_value;
};

struct TDeviceParameter {
  EParameterID m_eParameter = static_cast<EParameterID>(0);
  TParameterValue m_value;
};

class TStatusResult {
public:
  // Status writers append; none checks for a code already present.
  void AddStatus(EStatusID eID, const std::wstring& strText);  // default type, no native code
  void AddStatusCode(EStatusID eID);                            // default type, no text, no native code
  void AddStatusEntry(EStatusID eID, EStatusType eType, const std::wstring& strText, DWORD nNativeCode);
  void AddStatusWithType(EStatusID eID, EStatusType eType, const std::wstring& strText);
  void AddStatusCodeWithType(EStatusID eID, EStatusType eType);
  // A device parameter keeps the first value a query reports for it: later ones are dropped.
  void AddValue(EParameterID eParameter, const TParameterValue& value);
  // Consumable parameters are all kept, repeated ones too.
  void AddConsumableValue(EConsumableID eConsumable, EParameterID eParameter, const TParameterValue& value);

  // Appends the other's status entries, device parameters and consumable parameters (without any
  // check for repeats) and takes over its printer type and operation state.
  void Append(const TStatusResult& other);
  // Empties the lists and resets the operation state; the printer type stays.
  void Clear();

  // The first device parameter with that id; parameter 0 with an undefined value when none.
  TDeviceParameter GetValue(EParameterID eParameter) const;
  // Every parameter of that consumable, in the order added.
  std::vector<TConsumableParameter> GetConsumableValues(EConsumableID eConsumable) const;
  // The consumable's first Level parameter; consumable 0, parameter 0, undefined value when none.
  TConsumableParameter GetConsumableLevel(EConsumableID eConsumable) const;

  EPrinterType m_ePrinterType = PRINTER_TYPE_UNKNOWN;
  EOperationState m_eOperationState = OPERATION_UNKNOWN;
  std::vector<TStatusEntry> m_vecStatus;
  std::vector<TConsumableParameter> m_vecConsumableParameters;
  std::vector<TDeviceParameter> m_vecDeviceParameters;
};

// The kind a status code has unless its family says otherwise; error for codes outside 1 to 3101.
EStatusType GetDefaultStatusType(DWORD dwID);

// What a poll's entries add up to: error when one is an error (or the printer was not reached and
// reported nothing), warning when one is a warning, ok otherwise.
EOveralllStatus GetOverallStatus(const TStatusResult& result);

// The date-text formats printers send.
constexpr DWORD DATE_FORMAT_DAY_MONTH_YEAR = 1;  // "31/12/2023"
constexpr DWORD DATE_FORMAT_YYYYMMDD = 2;        // "20231231"

// Rewrites a printer's date as year-month-day ("2023-12-31"). A text of format 1 needs two "/" and
// one of format 2 exactly 8 characters: a slashed text with fewer "/" comes back unchanged, a
// compact one of another length as "Wrong date: '<text>'". Other formats: the text unchanged.
std::wstring FormatDateText(const std::wstring& strText, DWORD dwFormat);

// "(Code: <code>)", the code as a signed decimal number.
std::wstring FormatCodeText(int32_t nCode);
// The text directly followed by FormatCodeText: "failed for unknown reason(Code: 2)".
std::wstring FormatTextWithCode(const std::wstring& strText, int32_t nCode);
