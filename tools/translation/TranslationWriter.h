#pragma once
// Writes translation files as a printer driver delivers them, in each of the forms the monitor
// reads (compressed, legacy, plain XML), so tests can hand the translator real files, damaged ones
// included. Bytes are carried in std::string.

#include "PugiLoader.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One Translation element: the language's name ("German") and its pairs of English source and
// translated text.
struct TTranslationLanguage {
  std::wstring strLanguage;
  std::vector<std::pair<std::wstring, std::wstring>> vecTexts;
};

// The translation document as UTF-8 text with a byte-order mark: a Root element with one
// Translation element per language and one Text element per pair. A line feed in a source or a
// text is written as a backslash and an n, as the drivers write it.
std::string MakeTranslationXml(const std::vector<TTranslationLanguage>& vecLanguages);

// What the legacy form's signature field holds.
enum class ESignature {
  CORRECT,            // "PIF:0x" and the CRC in upper-case digits
  LOWER_CASE_DIGITS,  // the right CRC in lower-case digits, which the monitor does not accept
  WRONG_CRC,          // upper-case digits of a CRC that does not match
};

class CTranslationWriter {
public:
  explicit CTranslationWriter(const TTranslationKeys& keys = DefaultTranslationKeys());

  // The compressed form of a document, its bytes as given, compressed at FastLZ level 1 or 2.
  std::string Compressed(std::string_view document, int nLevel = 1) const;
  // The compressed form from a size field and a block as they are, for damaged files.
  std::string CompressedFile(int32_t nStoredSize, std::string_view block) const;
  // The FastLZ block of the data.
  static std::string FastLzBlock(std::string_view data, int nLevel);

  // The legacy form of a document (with or without its byte-order mark): the mark, then the
  // enciphered text, which begins with a comment holding the signature field.
  std::string Legacy(std::string_view document, ESignature eSignature = ESignature::CORRECT) const;
  // The legacy form of a text as it is (byte-order mark included), for damaged files.
  std::string LegacyFile(std::string_view text) const;

private:
  TTranslationKeys m_keys;
};

// Writes the bytes as the whole file; false when that fails.
bool WriteTranslationFile(const std::wstring& strPath, std::string_view bytes);
