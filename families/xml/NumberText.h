#pragma once
// Numbers in printer replies, read with the standard library's rules (leading white space, a sign, as
// many characters as form a number, the rest ignored) but with messages of our own: a reply that fails
// to convert shows the message in its SyntaxError entry, and the runtime's own wording is terse.

#include <string>

// "invalid stod argument" when no number begins the text; "stod argument out of range" beyond the
// double range, and for "inf" and "nan", which are no measurement.
double TextToDouble(const std::string& strText);

// "invalid stoll argument" / "stoll argument out of range" (signed 64 bits).
long long TextToInt64(const std::string& strText, int nBase = 10);

// "invalid stoi argument" / "stoi argument out of range" (signed 32 bits).
int TextToInt(const std::string& strText, int nBase = 10);

// The unsigned number at the start of a counter's text, as a 32-bit counter: leading blanks are
// passed over, no digit gives 0, and a number beyond 32 bits gives 4294967295.
unsigned long ReadCounter32(const std::string& strText);
