/*
 * Converts reply text to numbers with strtod and strtoll, turning a failed parse into
 * std::invalid_argument and an overflow into std::out_of_range. TextToInt narrows through the
 * 64-bit path, and ReadCounter32 never throws but caps at the 32-bit limit.
 */
#include "NumberText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

[[noreturn]] void ThrowInvalid(const char* pszFunction) {
  throw std::invalid_argument(std::string("invalid ") + pszFunction + " argument");
}

[[noreturn]] void ThrowOutOfRange(const char* pszFunction) {
  throw std::out_of_range(std::string(pszFunction) + " argument out of range");
}

long long ToInt64(const std::string& strText, int nBase, const char* pszFunction) {
  const char* pBegin = strText.c_str();
  char* pEnd = nullptr;
  // strtoll sets errno only on overflow, so a stale ERANGE left from an earlier call would make a
  // valid number throw.
  errno = 0;
  const long long llValue = strtoll(pBegin, &pEnd, nBase);
  // An end pointer that did not move means no number was read, as for "abc" or "".
  if (pEnd == pBegin) ThrowInvalid(pszFunction);
  if (errno == ERANGE) ThrowOutOfRange(pszFunction);
  return llValue;
}

}  // namespace

double TextToDouble(const std::string& strText) {
  const char* pBegin = strText.c_str();
  char* pEnd = nullptr;
  errno = 0;
  const double dValue = strtod(pBegin, &pEnd);
  if (pEnd == pBegin) ThrowInvalid("stod");
  // strtod takes "inf" and "nan" without setting ERANGE, so isfinite is needed to reject them.
  if (errno == ERANGE || !std::isfinite(dValue)) ThrowOutOfRange("stod");
  return dValue;
}

long long TextToInt64(const std::string& strText, int nBase) { return ToInt64(strText, nBase, "stoll"); }

int TextToInt(const std::string& strText, int nBase) {
  const long long llValue = ToInt64(strText, nBase, "stoi");
  // "3000000000" fits in 64 bits but is above INT_MAX, so it throws here.
  if (llValue < INT_MIN || llValue > INT_MAX) ThrowOutOfRange("stoi");
  return static_cast<int>(llValue);
}

unsigned long ReadCounter32(const std::string& strText) {
  size_t i = 0;
  while (i < strText.size() && isspace(static_cast<unsigned char>(strText[i]))) ++i;
  unsigned long long nValue = 0;
  for (; i < strText.size() && isdigit(static_cast<unsigned char>(strText[i])); ++i) {
    nValue = nValue * 10 + static_cast<unsigned>(strText[i] - '0');
    // The check runs after each digit, so the 64-bit sum never exceeds UINT32_MAX*10+9 and cannot
    // overflow.
    if (nValue > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<unsigned long>(nValue);
}
