#pragma once
// Decimal numbers in printer replies, held at the limits of the block's 16-bit status words: a
// reply with more digits than a status number holds reads as the largest number, never wraps round.

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string_view>

// The value of the decimal digits at the start of the text (0 when none).
inline SHORT ReadDecimalDigits(std::string_view text) {
  LONG nValue = 0;
  for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    nValue = std::min<LONG>(nValue * 10 + (text[i] - '0'), SHRT_MAX);
  return static_cast<SHORT>(nValue);
}

// A number as atoi reads it: leading blanks, an optional sign, the digits up to the first other
// character; no digits give 0.
inline SHORT ReadDecimalNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  const bool bNegative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const SHORT nValue = ReadDecimalDigits(text.substr(i));
  // The negative side holds one more, so the largest magnitude of digits stays in range.
  return bNegative ? static_cast<SHORT>(nValue == SHRT_MAX ? SHRT_MIN : -nValue) : nValue;
}
