#include "NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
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
  errno = 0;
  const long long llValue = strtoll(pBegin, &pEnd, nBase);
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
  if (errno == ERANGE || !std::isfinite(dValue)) ThrowOutOfRange("stod");
  return dValue;
}

long long TextToInt64(const std::string& strText, int nBase) { return ToInt64(strText, nBase, "stoll"); }

int TextToInt(const std::string& strText, int nBase) {
  const long long llValue = ToInt64(strText, nBase, "stoi");
  if (llValue < INT_MIN || llValue > INT_MAX) ThrowOutOfRange("stoi");
  return static_cast<int>(llValue);
}
