#pragma once
// Text helpers shared by the families: splitting replies, Base64, hexadecimal digits, the bit-rank
// table lookup and copying a wide text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The 64 characters of the standard Base64 alphabet (RFC 4648).
extern const char g_strBase64Alphabet[65];

// Splits at every cSeparator and drops empty pieces: "a;;b;" gives "a" and "b"; null or "" gives none.
std::vector<std::string> SplitString(const char* pszText, char cSeparator);

// Splits at every comma and keeps empty pieces: n commas always give n + 1 pieces.
std::vector<std::string> SplitCommaList(std::string_view text);

// Standard Base64 with padding; no bytes give "".
std::string Base64Encode(const uint8_t* pData, size_t nCount);

// nCount characters as hexadecimal digits, most significant first. Only "0123456789ABCDEF" are
// digits: any other character, a lower-case letter too, counts as 16, as the printers' replies were
// always read. A count below 1 gives 0.
uint64_t HexToInt(const char* pText, int nCount);

// Counts the set bits of dwMask whose values (1, 2, 4, ...) do not exceed nLimit and returns the
// table entry at that count - 1: the code of the bit's rank among the requested bits. 128 when no
// bit within the limit is set, or when the count is beyond the table.
uint16_t BitMaskToTableValue(int16_t nLimit, uint32_t dwMask, std::span<const uint16_t> table);

// A printer's 8-bit reply text as a wide text: each byte becomes one character as a signed char, as
// the printers' texts were always read (0x80 to 0xFF give 0xFF80 to 0xFFFF).
std::wstring WidenReplyText(const std::string& strText);

// A new copy of a wide C string; null gives null.
std::unique_ptr<wchar_t[]> WideStrDup(const wchar_t* pszText);
