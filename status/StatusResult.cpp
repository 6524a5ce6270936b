/*
 * Holds the result of one status poll and the helpers that turn its parts into report values.
 * TParameterValue is a tagged value: each constructor sets the value type and fills only the
 * matching field, and ToString reads that same field back. TStatusResult gathers status entries,
 * device parameters and consumable parameters in the order they are added. Append merges one
 * poll's result into another, and Clear empties a result for reuse. GetDefaultStatusType supplies
 * the type of a status code when the caller names none, and GetOverallStatus reduces the entries
 * to one summary.
 */
#include "StatusResult.h"

#include <iomanip>
#include <locale>
#include <sstream>

TParameterValue::TParameterValue(const std::wstring& strValue) : m_eValueType(VALUE_TYPE_STRING), m_strValue(strValue) {}

TParameterValue::TParameterValue(const wchar_t* pValue)
    : m_eValueType(VALUE_TYPE_STRING), m_strValue(pValue ? pValue : L"") {}

TParameterValue::TParameterValue(const TDateText& date) : m_eValueType(VALUE_TYPE_DATE), m_strDate(date.strText) {}

TParameterValue::TParameterValue(const TDateTimeText& dateTime)
    : m_eValueType(VALUE_TYPE_DATETIME), m_strDateTime(dateTime.strText) {}

TParameterValue::TParameterValue(int64_t nValue, EParameterUnit eUnit)
    : m_eValueType(VALUE_TYPE_INTEGER), m_nValue(nValue), m_eUnit(eUnit) {}

// A DWORD becomes an integer without a unit argument, so m_eUnit keeps its default here.
TParameterValue::TParameterValue(DWORD nValue) : m_eValueType(VALUE_TYPE_INTEGER), m_nValue(nValue) {}

TParameterValue::TParameterValue(double dValue, EParameterUnit eUnit)
    : m_eValueType(VALUE_TYPE_FLOAT), m_dValue(dValue), m_eUnit(eUnit) {}

// Reads back only the field its constructor filled; a type that no constructor sets falls through
// to the unknown text.
std::wstring TParameterValue::ToString() const {
  switch (m_eValueType) {
    case VALUE_TYPE_DATE:
      return m_strDate;
    case VALUE_TYPE_DATETIME:
      return m_strDateTime;
    case VALUE_TYPE_STRING:
      return m_strValue;
    case VALUE_TYPE_INTEGER:
      return std::to_wstring(m_nValue);
    case VALUE_TYPE_FLOAT: {
      // The classic locale: the text must not depend on the machine the spooler runs on.
      std::wostringstream stream;
      stream.imbue(std::locale::classic());
      // The value is written with two decimals, then trailing zeros and a bare separator are cut:
      // 3.5 prints as 3.50 and ends as 3.5, 2.0 ends as 2, and 0.004 rounds to 0.00 and ends as 0.
      stream << std::fixed << std::setprecision(2) << m_dValue;
      std::wstring strText = stream.str();
      // Only text with a separator is cut, so the zeros removed are always decimals and 100 stays
      // 100; inf and nan have no separator and stay whole.
      if (strText.find_first_of(L".,") != std::wstring::npos) {
        strText.erase(strText.find_last_not_of(L'0') + 1);
        if (strText.back() == L'.' || strText.back() == L',') strText.pop_back();
      }
      return strText;
    }
    default:
      return L"-UNKNOWN TYPE-";
  }
}

namespace {

// Appends by index after reserving, so a result may be appended to itself.
template <class T>
void AppendAll(std::vector<T>& vecTarget, const std::vector<T>& vecSource) {
  // The count is taken before any push, so appending a vector to itself copies its old entries
  // once instead of chasing its own growth.
  const size_t nCount = vecSource.size();
  vecTarget.reserve(vecTarget.size() + nCount);
  for (size_t i = 0; i < nCount; ++i) vecTarget.push_back(vecSource[i]);
}

}  // namespace

void TStatusResult::AddStatus(EStatusID eID, const std::wstring& strText) {
  // The type comes from the code's default in the table below, and no native code is recorded.
  AddStatusEntry(eID, GetDefaultStatusType(eID), strText, NO_NATIVE_CODE);
}

void TStatusResult::AddStatusCode(EStatusID eID) {
  AddStatusEntry(eID, GetDefaultStatusType(eID), std::wstring(), NO_NATIVE_CODE);
}

// Entries are never merged: the same code added twice stays twice in m_vecStatus, in the order of
// adding.
void TStatusResult::AddStatusEntry(EStatusID eID, EStatusType eType, const std::wstring& strText, DWORD nNativeCode) {
  m_vecStatus.push_back({eType, eID, strText, nNativeCode});
}

void TStatusResult::AddStatusWithType(EStatusID eID, EStatusType eType, const std::wstring& strText) {
  AddStatusEntry(eID, eType, strText, NO_NATIVE_CODE);
}

void TStatusResult::AddStatusCodeWithType(EStatusID eID, EStatusType eType) {
  AddStatusEntry(eID, eType, std::wstring(), NO_NATIVE_CODE);
}

// Only the first value of a parameter is kept; a later AddValue for the same parameter is dropped
// without notice. The search is linear in the number of parameters.
void TStatusResult::AddValue(EParameterID eParameter, const TParameterValue& value) {
  for (const TDeviceParameter& parameter : m_vecDeviceParameters)
    if (parameter.m_eParameter == eParameter) return;
  m_vecDeviceParameters.push_back({eParameter, value});
}

void TStatusResult::AddConsumableValue(EConsumableID eConsumable, EParameterID eParameter,
                                       const TParameterValue& value) {
  // Unlike AddValue, there is no check for duplicates: a consumable may hold the same parameter
  // more than once, and GetConsumableLevel sees the first.
  m_vecConsumableParameters.push_back({eConsumable, eParameter, value});
}

// The lists are concatenated, with other's entries behind ours. Printer type and operation state
// are taken from other, so the last appended result decides them. Appending a result to itself
// doubles each list, and device parameters are not deduplicated here.
void TStatusResult::Append(const TStatusResult& other) {
  AppendAll(m_vecStatus, other.m_vecStatus);
  AppendAll(m_vecDeviceParameters, other.m_vecDeviceParameters);
  AppendAll(m_vecConsumableParameters, other.m_vecConsumableParameters);
  m_ePrinterType = other.m_ePrinterType;
  m_eOperationState = other.m_eOperationState;
}

// The printer type survives, so a cleared result reused for the next poll keeps it; the operation
// state goes back to unknown.
void TStatusResult::Clear() {
  m_vecStatus.clear();
  m_vecConsumableParameters.clear();
  m_vecDeviceParameters.clear();
  m_eOperationState = OPERATION_UNKNOWN;
}

// Returns the first matching parameter (Append can bring in a second one), or a
// default-constructed TDeviceParameter when the parameter was never added.
TDeviceParameter TStatusResult::GetValue(EParameterID eParameter) const {
  for (const TDeviceParameter& parameter : m_vecDeviceParameters)
    if (parameter.m_eParameter == eParameter) return parameter;
  return TDeviceParameter();
}

// Copies every parameter of the consumable in the order of adding; the result is empty when the
// consumable has none.
std::vector<TConsumableParameter> TStatusResult::GetConsumableValues(EConsumableID eConsumable) const {
  std::vector<TConsumableParameter> vecValues;
  for (const TConsumableParameter& parameter : m_vecConsumableParameters)
    if (parameter.m_eConsumable == eConsumable) vecValues.push_back(parameter);
  return vecValues;
}

// Returns the first Level entry of the consumable, or a default-constructed one when none was
// added.
TConsumableParameter TStatusResult::GetConsumableLevel(EConsumableID eConsumable) const {
  for (const TConsumableParameter& parameter : m_vecConsumableParameters)
    if (parameter.m_eConsumable == eConsumable && parameter.m_eParameter == Level) return parameter;
  return TConsumableParameter();
}

namespace {

// One inclusive range of codes that share a default type.
struct TTypeRange {
  DWORD dwFirst;
  DWORD dwLast;
  EStatusType eType;
};

// Codes not listed are errors. The ranges are inclusive and do not overlap.
constexpr TTypeRange g_aDefaultStatusTypes[] = {
    {9, 10, STATUS_TYPE_ERROR_FATAL},
    // info
    {5, 5, STATUS_TYPE_INFO}, {14, 14, STATUS_TYPE_INFO}, {53, 53, STATUS_TYPE_INFO},
    {140, 140, STATUS_TYPE_INFO}, {146, 147, STATUS_TYPE_INFO}, {160, 161, STATUS_TYPE_INFO},
    {178, 179, STATUS_TYPE_INFO}, {182, 183, STATUS_TYPE_INFO}, {191, 448, STATUS_TYPE_INFO},
    {453, 1795, STATUS_TYPE_INFO}, {1852, 1871, STATUS_TYPE_INFO}, {1873, 1873, STATUS_TYPE_INFO},
    {1875, 1875, STATUS_TYPE_INFO}, {1877, 1882, STATUS_TYPE_INFO}, {1911, 1911, STATUS_TYPE_INFO},
    {2109, 2112, STATUS_TYPE_INFO}, {2276, 2277, STATUS_TYPE_INFO}, {2290, 2292, STATUS_TYPE_INFO},
    {2602, 2602, STATUS_TYPE_INFO}, {2607, 2607, STATUS_TYPE_INFO}, {2621, 2621, STATUS_TYPE_INFO},
    {2634, 2634, STATUS_TYPE_INFO}, {2636, 2637, STATUS_TYPE_INFO}, {2652, 2652, STATUS_TYPE_INFO},
    {2810, 2810, STATUS_TYPE_INFO}, {2812, 2816, STATUS_TYPE_INFO}, {2818, 2819, STATUS_TYPE_INFO},
    {2860, 2860, STATUS_TYPE_INFO},
    // hidden
    {3, 4, STATUS_TYPE_HIDDEN}, {8, 8, STATUS_TYPE_HIDDEN}, {1818, 1819, STATUS_TYPE_HIDDEN},
    {2069, 2069, STATUS_TYPE_HIDDEN}, {2275, 2275, STATUS_TYPE_HIDDEN}, {2601, 2601, STATUS_TYPE_HIDDEN},
    {2614, 2614, STATUS_TYPE_HIDDEN}, {2653, 2653, STATUS_TYPE_HIDDEN}, {3092, 3092, STATUS_TYPE_HIDDEN},
    {3095, 3095, STATUS_TYPE_HIDDEN},
    // warning
    {1, 2, STATUS_TYPE_WARNING}, {6, 6, STATUS_TYPE_WARNING}, {12, 12, STATUS_TYPE_WARNING},
    {15, 20, STATUS_TYPE_WARNING}, {24, 25, STATUS_TYPE_WARNING}, {27, 27, STATUS_TYPE_WARNING},
    {42, 42, STATUS_TYPE_WARNING}, {47, 47, STATUS_TYPE_WARNING}, {52, 52, STATUS_TYPE_WARNING},
    {59, 61, STATUS_TYPE_WARNING}, {85, 139, STATUS_TYPE_WARNING}, {141, 145, STATUS_TYPE_WARNING},
    {148, 159, STATUS_TYPE_WARNING}, {162, 177, STATUS_TYPE_WARNING}, {180, 181, STATUS_TYPE_WARNING},
    {184, 184, STATUS_TYPE_WARNING}, {187, 190, STATUS_TYPE_WARNING}, {1798, 1798, STATUS_TYPE_WARNING},
    {1808, 1817, STATUS_TYPE_WARNING}, {1872, 1872, STATUS_TYPE_WARNING}, {1876, 1876, STATUS_TYPE_WARNING},
    {1996, 2068, STATUS_TYPE_WARNING}, {2070, 2070, STATUS_TYPE_WARNING}, {2104, 2108, STATUS_TYPE_WARNING},
    {2280, 2280, STATUS_TYPE_WARNING}, {2283, 2284, STATUS_TYPE_WARNING}, {2302, 2302, STATUS_TYPE_WARNING},
    {2304, 2306, STATUS_TYPE_WARNING}, {2313, 2313, STATUS_TYPE_WARNING}, {2315, 2323, STATUS_TYPE_WARNING},
    {2325, 2343, STATUS_TYPE_WARNING}, {2346, 2346, STATUS_TYPE_WARNING}, {2348, 2348, STATUS_TYPE_WARNING},
    {2350, 2350, STATUS_TYPE_WARNING}, {2352, 2369, STATUS_TYPE_WARNING}, {2371, 2379, STATUS_TYPE_WARNING},
    {2385, 2388, STATUS_TYPE_WARNING}, {2391, 2391, STATUS_TYPE_WARNING}, {2395, 2395, STATUS_TYPE_WARNING},
    {2397, 2403, STATUS_TYPE_WARNING}, {2405, 2406, STATUS_TYPE_WARNING}, {2411, 2421, STATUS_TYPE_WARNING},
    {2423, 2423, STATUS_TYPE_WARNING}, {2426, 2438, STATUS_TYPE_WARNING}, {2440, 2450, STATUS_TYPE_WARNING},
    {2453, 2456, STATUS_TYPE_WARNING}, {2459, 2462, STATUS_TYPE_WARNING}, {2482, 2482, STATUS_TYPE_WARNING},
    {2493, 2493, STATUS_TYPE_WARNING}, {2496, 2496, STATUS_TYPE_WARNING}, {2500, 2500, STATUS_TYPE_WARNING},
    {2502, 2502, STATUS_TYPE_WARNING}, {2506, 2506, STATUS_TYPE_WARNING}, {2508, 2508, STATUS_TYPE_WARNING},
    {2512, 2512, STATUS_TYPE_WARNING}, {2515, 2516, STATUS_TYPE_WARNING}, {2543, 2543, STATUS_TYPE_WARNING},
    {2545, 2547, STATUS_TYPE_WARNING}, {2556, 2556, STATUS_TYPE_WARNING}, {2578, 2578, STATUS_TYPE_WARNING},
    {2580, 2580, STATUS_TYPE_WARNING}, {2616, 2616, STATUS_TYPE_WARNING}, {2627, 2627, STATUS_TYPE_WARNING},
    {2635, 2635, STATUS_TYPE_WARNING}, {2651, 2651, STATUS_TYPE_WARNING}, {2678, 2696, STATUS_TYPE_WARNING},
    {2779, 2809, STATUS_TYPE_WARNING}, {2811, 2811, STATUS_TYPE_WARNING}, {2817, 2817, STATUS_TYPE_WARNING},
    {2820, 2858, STATUS_TYPE_WARNING}, {2945, 2952, STATUS_TYPE_WARNING}, {2961, 2963, STATUS_TYPE_WARNING},
    {2999, 3023, STATUS_TYPE_WARNING}, {3032, 3033, STATUS_TYPE_WARNING}, {3035, 3043, STATUS_TYPE_WARNING},
    {3045, 3045, STATUS_TYPE_WARNING}, {3047, 3047, STATUS_TYPE_WARNING}, {3049, 3050, STATUS_TYPE_WARNING},
    {3052, 3052, STATUS_TYPE_WARNING}, {3054, 3054, STATUS_TYPE_WARNING}, {3056, 3060, STATUS_TYPE_WARNING},
    {3077, 3085, STATUS_TYPE_WARNING}, {3093, 3094, STATUS_TYPE_WARNING},
    {7, 7, STATUS_TYPE_WARNING_STOPPED}, {30, 30, STATUS_TYPE_WARNING_STOPPED},
};

}  // namespace

// Scans the table linearly; because the ranges do not overlap, the first hit is the only one. For
// example, 150 lies in 148..159 and is a warning, 7 is warning stopped, and 11, listed nowhere, is
// an error.
EStatusType GetDefaultStatusType(DWORD dwID) {
  for (const TTypeRange& range : g_aDefaultStatusTypes)
    if (dwID >= range.dwFirst && dwID <= range.dwLast) return range.eType;
  return STATUS_TYPE_ERROR;
}

std::wstring FormatDateText(const std::wstring& strText, DWORD dwFormat) {
  // Turns day/month/year into year-month-day using the first and last slash, so "d/m/y" becomes
  // "y-m-d"; whatever stands between those two slashes becomes the middle part.
  if (dwFormat == DATE_FORMAT_DAY_MONTH_YEAR) {
    const size_t nFirst = strText.find(L'/');
    const size_t nLast = strText.rfind(L'/');
    if (nFirst == nLast) return strText;  // fewer than two "/": there is no day, month and year to swap
    return strText.substr(nLast + 1) + L'-' + strText.substr(nFirst + 1, nLast - nFirst - 1) + L'-' +
           strText.substr(0, nFirst);
  }
  if (dwFormat == DATE_FORMAT_YYYYMMDD) {
    // Any eight characters are split 4-2-2 without a digit check, so "abcdefgh" gives
    // "abcd-ef-gh". Another length yields an error text in place of a date, not an exception.
    if (strText.size() != 8) return L"Wrong date: '" + strText + L"'";
    return strText.substr(0, 4) + L'-' + strText.substr(4, 2) + L'-' + strText.substr(6, 2);
  }
  // Any other format leaves the text unchanged.
  return strText;
}

std::wstring FormatCodeText(int32_t nCode) { return L"(Code: " + std::to_wstring(nCode) + L")"; }

// The code text follows with no space between, so "Jam" and 3 give "Jam(Code: 3)".
std::wstring FormatTextWithCode(const std::wstring& strText, int32_t nCode) { return strText + FormatCodeText(nCode); }

EOveralllStatus GetOverallStatus(const TStatusResult& result) {
  // With no entries, the summary depends only on reachability: a printer that did not answer is an
  // error, and any other state is ok.
  if (result.m_vecStatus.empty())
    return result.m_eOperationState == OPERATION_NOT_ACCESSIBLE ? OVERALL_ERROR : OVERALL_OK;
  EOveralllStatus eOverall = OVERALL_OK;
  for (const TStatusEntry& entry : result.m_vecStatus) {
    // The first error of either kind decides at once. Warnings only lower ok to warning, and info
    // and hidden entries leave it as it is, so a list of only info entries is ok even when the
    // printer is not accessible.
    if (entry.m_eType == STATUS_TYPE_ERROR || entry.m_eType == STATUS_TYPE_ERROR_FATAL) return OVERALL_ERROR;
    if (entry.m_eType == STATUS_TYPE_WARNING || entry.m_eType == STATUS_TYPE_WARNING_STOPPED) eOverall = OVERALL_WARNING;
  }
  return eOverall;
}
