#pragma once
// Reads the driver's translation file (a printer-information file, "pif" in the messages) into an
// XML document. The file comes in three forms:
//   compressed: every byte enciphered with the 1024-character key; after deciphering a 32-bit
//               little-endian size and a FastLZ block that decompresses to UTF-8 text with a BOM;
//   legacy:     a UTF-8 BOM, then the text enciphered with the 7-character key; the text holds a
//               12-character signature field "PIF:0x<CRC-16>.." over everything behind the field;
//   debug:      plain XML.
// Every failure is a CException whose message names the file; the holders below release what was
// allocated on every way out.

#include <windows.h>

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t TRANSLATION_KEY_LENGTH = 1024;
constexpr size_t TRANSLATION_LEGACY_KEY_LENGTH = 7;

// The keys of the enciphered forms: byte i of the enciphered part is the plain byte XOR character
// (i mod the key's length). The driver that writes the files must use the same keys.
struct TTranslationKeys {
  std::array<char, TRANSLATION_KEY_LENGTH> m_aCompressed;
  std::array<char, TRANSLATION_LEGACY_KEY_LENGTH> m_aLegacy;
};

// The keys the monitor uses unless the driver's settings name others.
const TTranslationKeys& DefaultTranslationKeys();

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR): the
// checksum of the legacy form's signature.
WORD Crc16CcittFalse(const BYTE* pData, size_t cbData);

// A whole file in memory. Behind the data stand FILE_BUFFER_PADDING zero bytes that do not count
// in the size: FastLZ's decoder reads up to four bytes past the end of a damaged block, and they
// must be ours.
constexpr size_t FILE_BUFFER_PADDING = 8;
struct TFileBuffer {
  std::unique_ptr<BYTE[]> m_pData;
  uint64_t m_cbData = 0;
};

// A parsed document and the buffer it was parsed from in place, which must outlive it: the buffer
// is declared first, so the document is destroyed first.
struct TLoadedDocument {
  std::unique_ptr<BYTE[]> m_pBuffer;
  uint64_t m_cbBuffer = 0;
  std::unique_ptr<pugi::xml_document> m_pDocument;
};

class CPugiLoader {
public:
  CPugiLoader(bool bVerifySignature, bool bDebugXml, const TTranslationKeys& keys = DefaultTranslationKeys());

  // The compressed form; with the debug flag, first plain XML and last the legacy form. A failed
  // attempt is reported to the debug output; the last failure is thrown on.
  TLoadedDocument Load(LPCWSTR pPath);
  TLoadedDocument LoadFileCompressed(LPCWSTR pPath);
  // Checks the signature's CRC only when m_bVerifySignature is set.
  TLoadedDocument LoadFileLegacy(LPCWSTR pPath);
  TFileBuffer ReadFileToMemory(LPCWSTR pPath);
  // Throws when the parse failed or the document has no root element.
  void Validate(LPCWSTR pPath, const TLoadedDocument& loaded, const pugi::xml_parse_result& result);

private:
  TLoadedDocument LoadFileDebugXml(LPCWSTR pPath);
  TLoadedDocument ParseInPlace(LPCWSTR pPath, std::unique_ptr<BYTE[]> pBuffer, uint64_t cbBuffer);

  bool m_bVerifySignature;
  bool m_bDebugXml;
  TTranslationKeys m_keys;
};
