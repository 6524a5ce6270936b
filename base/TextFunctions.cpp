/*
 * Small self-contained text helpers: splitting at a separator or at commas, padded Base64
 * encoding, fixed-width hexadecimal reading, picking a table entry by a count of set bits,
 * duplicating a wide C string and widening byte text. Only Base64Encode reads the alphabet table
 * declared here; the other functions share no state.
 */
#include "TextFunctions.h"

#include <cstring>
#include <cwchar>

const char g_strBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::vector<std::string> SplitString(const char* pszText, char cSeparator) {
  std::vector<std::string> vecPieces;
  if (!pszText) return vecPieces;
  std::string_view text(pszText);
  for (size_t nStart = 0; nStart < text.size();) {
    size_t nEnd = text.find(cSeparator, nStart);
    if (nEnd == std::string_view::npos) nEnd = text.size();
    if (nEnd > nStart) vecPieces.emplace_back(text.substr(nStart, nEnd - nStart));
    // nStart can pass the end here; the loop then stops, so "a;" yields only "a" and never a
    // trailing empty piece.
    nStart = nEnd + 1;
  }
  return vecPieces;
}

std::vector<std::string> SplitCommaList(std::string_view text) {
  std::vector<std::string> vecPieces;
  size_t nStart = 0;
  for (;;) {
    size_t nEnd = text.find(',', nStart);
    if (nEnd == std::string_view::npos) {
      // The last piece is taken even when empty: "" gives one empty piece, and "a," gives "a" and
      // "".
      vecPieces.emplace_back(text.substr(nStart));
      return vecPieces;
    }
    vecPieces.emplace_back(text.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
}

std::string Base64Encode(const uint8_t* pData, size_t nCount) {
  std::string strEncoded;
  if (!pData) return strEncoded;
  // Four characters for every started group of three bytes: 4 bytes reserve (6 / 3) * 4 = 8.
  strEncoded.reserve((nCount + 2) / 3 * 4);
  for (size_t i = 0; i < nCount; i += 3) {
    size_t nGroup = nCount - i < 3 ? nCount - i : 3;
    uint32_t dwBits = static_cast<uint32_t>(pData[i]) << 16;
    if (nGroup > 1) dwBits |= static_cast<uint32_t>(pData[i + 1]) << 8;
    if (nGroup > 2) dwBits |= pData[i + 2];
    // A group of n bytes gives n + 1 characters; padding fills it to four.
    for (size_t k = 0; k < 4; ++k)
      strEncoded += k <= nGroup ? g_strBase64Alphabet[(dwBits >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return strEncoded;
}

uint64_t HexToInt(const char* pText, int nCount) {
  static const char szDigits[] = "0123456789ABCDEF";
  if (!pText) return 0;
  uint64_t nValue = 0;
  for (int i = 0; i < nCount; ++i) {
    const char* pDigit = pText[i] ? strchr(szDigits, pText[i]) : nullptr;
    // A non-digit adds 16, which carries into the digit to its left: "1G" reads as 1 * 16 + 16 =
    // 32. A NUL also counts as 16. More than 16 characters wrap modulo 2^64.
    nValue = nValue * 16 + (pDigit ? static_cast<uint64_t>(pDigit - szDigits) : 16);
  }
  return nValue;
}

uint16_t BitMaskToTableValue(int16_t nLimit, uint32_t dwMask, std::span<const uint16_t> table) {
  constexpr uint16_t NO_VALUE = 128;
  size_t nSet = 0;
  // Only the bit values 1, 2, 4, ... up to nLimit are tested: with nLimit 4 and dwMask 0xB, bits 1
  // and 2 count and bit 8 does not, so nSet is 2 and table[1] is returned. A limit below 1 tests
  // no bit.
  for (int32_t nBit = 1; nBit <= nLimit; nBit <<= 1)
    if (dwMask & static_cast<uint32_t>(nBit)) ++nSet;
  if (nSet == 0 || nSet > table.size()) return NO_VALUE;
  return table[nSet - 1];
}

std::unique_ptr<wchar_t[]> WideStrDup(const wchar_t* pszText) {
  if (!pszText) return nullptr;
  // The +1 makes room for the terminator, so wmemcpy copies it as well.
  size_t nLength = wcslen(pszText) + 1;
  auto pCopy = std::make_unique<wchar_t[]>(nLength);
  wmemcpy(pCopy.get(), pszText, nLength);
  return pCopy;
}

std::wstring WidenReplyText(const std::string& strText) {
  std::wstring strWide;
  for (char ch : strText) strWide += static_cast<wchar_t>(static_cast<short>(static_cast<signed char>(ch)));
  return strWide;
}
