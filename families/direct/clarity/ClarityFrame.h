#pragma once
// The Clarity frame: a 10-byte header (start byte, kind, u16 total length, a 4-byte channel and
// sequence field, the marker byte and the header checksum), then optionally a payload and the
// CRC-16 of the payload, low byte first. Every field is little-endian.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

constexpr BYTE CLARITY_START = 0xA5;
constexpr BYTE CLARITY_MARKER = 0xE4;
constexpr size_t CLARITY_HEADER_SIZE = 10;
constexpr size_t CLARITY_KIND_AT = 1;
constexpr size_t CLARITY_LENGTH_AT = 2;
constexpr size_t CLARITY_CHANNEL_AT = 4;
constexpr size_t CLARITY_MARKER_AT = 8;
constexpr size_t CLARITY_CRC_SIZE = 2;

// Kinds the monitor sends and the kind bits it reads.
constexpr BYTE CLARITY_KIND_REQUEST = 0x13;
constexpr BYTE CLARITY_KIND_ACK = 0x17;          // after a reply; also the last block of an item list
constexpr BYTE CLARITY_KIND_ACK_MORE = 0x15;     // an item-list block with more to come
constexpr BYTE CLARITY_KIND_ANSWER = 0x47;       // the answer to a printer frame of kind 0x43
constexpr BYTE CLARITY_KIND_ASKS_ANSWER = 0x43;  // 'C': the printer asks for an answer
constexpr BYTE CLARITY_KIND_REFUSED = 0x08;      // the exchange was refused or failed
constexpr BYTE CLARITY_KIND_ENDS_WAIT = 0x0C;    // ends a wait that expects no particular answer
constexpr BYTE CLARITY_KIND_LOW_BITS = 0x03;

// The remainder of the payload by the polynomial 0x1021 (initial value 0, no final XOR), fed in at
// the low end: the two bytes are written low byte first.
WORD ClarityCrc(const BYTE* pData, size_t cbData);
// The complement of the 8-bit sum of the header's first nine bytes.
BYTE ClarityHeaderChecksum(const BYTE* pHeader);
// A header-only frame of the kind with the channel and sequence field.
std::string ClarityHeaderFrame(BYTE byKind, DWORD dwChannel);
// Header, payload and CRC; the length field is the payload's length plus 12.
std::string BuildClarityFrame(BYTE byKind, std::string_view payload, DWORD dwChannel = 0);

// Little-endian fields of received bytes: 0 for any byte beyond the bytes there.
WORD ClarityWord(std::string_view bytes, size_t nAt);
DWORD ClarityDword(std::string_view bytes, size_t nAt);
