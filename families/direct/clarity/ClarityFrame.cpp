/*
 * Builds Clarity frames for sending and reads little-endian fields from received bytes. Header
 * writes every header field and then the checksum over them. ClarityHeaderFrame and
 * BuildClarityFrame differ only in the length they pass and in the payload and CRC that
 * BuildClarityFrame appends.
 */
#include "ClarityFrame.h"

namespace {

constexpr WORD POLYNOMIAL = 0x1021;

// The remainder of one byte shifted through the polynomial.
WORD CrcOfHighByte(BYTE byHigh) {
  // Starting from 0, the result is the table entry for byHigh in a byte-wise CRC with polynomial
  // 0x1021.
  WORD wAcc = 0;
  WORD wRest = static_cast<WORD>(byHigh << 8);
  for (int nBit = 0; nBit < 8; ++nBit) {
    wAcc = ((wAcc ^ wRest) & 0x8000) ? static_cast<WORD>((wAcc << 1) ^ POLYNOMIAL) : static_cast<WORD>(wAcc << 1);
    wRest = static_cast<WORD>(wRest << 1);
  }
  return wAcc;
}

std::string Header(BYTE byKind, WORD wLength, DWORD dwChannel) {
  std::string strHeader(CLARITY_HEADER_SIZE, '\0');
  strHeader[0] = static_cast<char>(CLARITY_START);
  strHeader[CLARITY_KIND_AT] = static_cast<char>(byKind);
  strHeader[CLARITY_LENGTH_AT] = static_cast<char>(wLength & 0xFF);
  strHeader[CLARITY_LENGTH_AT + 1] = static_cast<char>(wLength >> 8);
  for (size_t i = 0; i < 4; ++i) strHeader[CLARITY_CHANNEL_AT + i] = static_cast<char>((dwChannel >> (8 * i)) & 0xFF);
  strHeader[CLARITY_MARKER_AT] = static_cast<char>(CLARITY_MARKER);
  // The checksum is written last because it covers every field before it.
  strHeader[CLARITY_MARKER_AT + 1] =
      static_cast<char>(ClarityHeaderChecksum(reinterpret_cast<const BYTE*>(strHeader.data())));
  return strHeader;
}

}  // namespace

WORD ClarityCrc(const BYTE* pData, size_t cbData) {
  BYTE byHigh = 0, byLow = 0;
  for (size_t i = 0; i < cbData; ++i) {
    // The register's high byte is shifted out through the polynomial, the old low byte moves up
    // and the data byte enters at the bottom. For {0x01, 0x02} both remainders are 0 and the CRC
    // is 0x0102; an empty payload gives 0.
    const WORD wRemainder = CrcOfHighByte(byHigh);
    byHigh = static_cast<BYTE>((wRemainder >> 8) ^ byLow);
    byLow = static_cast<BYTE>((wRemainder & 0xFF) ^ pData[i]);
  }
  return static_cast<WORD>((byHigh << 8) | byLow);
}

BYTE ClarityHeaderChecksum(const BYTE* pHeader) {
  BYTE bySum = 0;
  // The sum covers the nine bytes up to the marker. With the checksum as tenth byte, all ten add
  // up to 0xFF modulo 256.
  for (size_t i = 0; i <= CLARITY_MARKER_AT; ++i) bySum = static_cast<BYTE>(bySum + pHeader[i]);
  return static_cast<BYTE>(~bySum);
}

std::string ClarityHeaderFrame(BYTE byKind, DWORD dwChannel) {
  return Header(byKind, static_cast<WORD>(CLARITY_HEADER_SIZE), dwChannel);
}

std::string BuildClarityFrame(BYTE byKind, std::string_view payload, DWORD dwChannel) {
  // A 2-byte payload gives 14; the field keeps only the low 16 bits of the sum.
  const WORD wLength = static_cast<WORD>(payload.size() + CLARITY_HEADER_SIZE + CLARITY_CRC_SIZE);
  std::string strFrame = Header(byKind, wLength, dwChannel);
  strFrame += payload;
  const WORD wCrc = ClarityCrc(reinterpret_cast<const BYTE*>(payload.data()), payload.size());
  strFrame += static_cast<char>(wCrc & 0xFF);
  strFrame += static_cast<char>(wCrc >> 8);
  return strFrame;
}

WORD ClarityWord(std::string_view bytes, size_t nAt) {
  WORD wValue = 0;
  for (size_t i = 0; i < 2; ++i)
    if (nAt + i < bytes.size()) wValue |= static_cast<WORD>(static_cast<BYTE>(bytes[nAt + i]) << (8 * i));
  return wValue;
}

DWORD ClarityDword(std::string_view bytes, size_t nAt) {
  return ClarityWord(bytes, nAt) | (static_cast<DWORD>(ClarityWord(bytes, nAt + 2)) << 16);
}
