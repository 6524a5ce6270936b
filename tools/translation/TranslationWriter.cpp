/*
 * Produces the bytes of translation files. MakeTranslationXml builds the XML document, and
 * CTranslationWriter turns a document into one of two forms. The compressed form is a 32-bit size
 * followed by a FastLZ block, XORed with the compressed key from the first byte on. The legacy
 * form is a byte-order mark, then a signed comment and the document, XORed with the legacy key
 * from just after the mark. CompressedFile and LegacyFile take their parts exactly as given, so
 * tests can build damaged files, and WriteTranslationFile stores the finished bytes.
 */
#include "TranslationWriter.h"

#include <fastlz.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

std::string ToUtf8(const std::wstring& strText) {
  // An empty input returns here because a zero length would make the sizing call fail. Otherwise
  // the first call measures the output and the second call fills it.
  if (strText.empty()) return {};
  const int nLength = WideCharToMultiByte(CP_UTF8, 0, strText.data(), static_cast<int>(strText.size()), nullptr, 0,
                                          nullptr, nullptr);
  std::string strUtf8(nLength, '\0');
  WideCharToMultiByte(CP_UTF8, 0, strText.data(), static_cast<int>(strText.size()), strUtf8.data(), nLength, nullptr,
                      nullptr);
  return strUtf8;
}

// Escaped for an attribute or character data; a line feed becomes a backslash and an n.
std::string XmlText(const std::wstring& strText) {
  std::string strEscaped;
  // Escaping works byte by byte on the UTF-8 text. Every byte of a multi-byte sequence is 0x80 or
  // above, so it never matches these ASCII cases and passes through unchanged.
  for (char c : ToUtf8(strText)) {
    switch (c) {
      case '&': strEscaped += "&amp;"; break;
      case '<': strEscaped += "&lt;"; break;
      case '>': strEscaped += "&gt;"; break;
      case '"': strEscaped += "&quot;"; break;
      case '\n': strEscaped += "\\n"; break;
      default: strEscaped += c; break;
    }
  }
  return strEscaped;
}

// Bytes before nFirst are left alone, and the key index restarts at nFirst. With N = 4, byte
// nFirst uses aKey[0] and byte nFirst + 5 uses aKey[1].
template <size_t N>
void Encipher(std::string& strBytes, size_t nFirst, const std::array<char, N>& aKey) {
  for (size_t i = nFirst; i < strBytes.size(); ++i)
    strBytes[i] = static_cast<char>(strBytes[i] ^ aKey[(i - nFirst) % N]);
}

}  // namespace

std::string MakeTranslationXml(const std::vector<TTranslationLanguage>& vecLanguages) {
  std::string strXml(UTF8_BOM);
  strXml += "<Root>\n";
  for (const TTranslationLanguage& language : vecLanguages) {
    strXml += "  <Translation Language=\"" + XmlText(language.strLanguage) + "\">\n";
    for (const auto& [strSource, strText] : language.vecTexts)
      strXml += "    <Text Source=\"" + XmlText(strSource) + "\">" + XmlText(strText) + "</Text>\n";
    strXml += "  </Translation>\n";
  }
  strXml += "</Root>\n";
  return strXml;
}

CTranslationWriter::CTranslationWriter(const TTranslationKeys& keys) : m_keys(keys) {}

std::string CTranslationWriter::Compressed(std::string_view document, int nLevel) const {
  // The stored size is the length of the uncompressed document, not of the block.
  return CompressedFile(static_cast<int32_t>(document.size()), FastLzBlock(document, nLevel));
}

std::string CTranslationWriter::CompressedFile(int32_t nStoredSize, std::string_view block) const {
  std::string strFile(sizeof(nStoredSize), '\0');
  memcpy(strFile.data(), &nStoredSize, sizeof(nStoredSize));  // little-endian, as the monitor reads it
  strFile += block;
  Encipher(strFile, 0, m_keys.m_aCompressed);
  return strFile;
}

std::string CTranslationWriter::FastLzBlock(std::string_view data, int nLevel) {
  // FastLZ's output may be 5 % larger than its input, and never needs less than 66 bytes.
  std::string strBlock(std::max<size_t>(66, data.size() + data.size() / 20 + 1), '\0');
  // For a 1000-byte input the buffer is 1051 bytes; for 10 bytes it is the 66-byte minimum.
  const int nLength = fastlz_compress_level(nLevel, data.data(), static_cast<int>(data.size()), strBlock.data());
  // A negative result from FastLZ is clamped to zero, which leaves an empty block.
  strBlock.resize(static_cast<size_t>(std::max(nLength, 0)));
  return strBlock;
}

std::string CTranslationWriter::Legacy(std::string_view document, ESignature eSignature) const {
  // The mark is stripped here so the CRC covers only the text, and it is put back in front when
  // the file is assembled.
  if (document.substr(0, UTF8_BOM.size()) == UTF8_BOM) document.remove_prefix(UTF8_BOM.size());
  // The CRC covers everything behind the 12-character field.
  const std::string strSigned = "-->" + std::string(document);
  WORD wCrc = Crc16CcittFalse(reinterpret_cast<const BYTE*>(strSigned.data()), strSigned.size());
  // Inverting every bit guarantees the CRC differs from the correct one. This case still prints
  // upper-case digits.
  if (eSignature == ESignature::WRONG_CRC) wCrc = static_cast<WORD>(~wCrc);
  // The field is "PIF:0x", four hex digits and two spaces, which makes 12 characters plus the
  // terminating zero.
  char szField[13];
  snprintf(szField, sizeof(szField), eSignature == ESignature::LOWER_CASE_DIGITS ? "PIF:0x%04x  " : "PIF:0x%04X  ",
           wCrc);
  return LegacyFile(std::string(UTF8_BOM) + "<!--" + szField + strSigned);
}

std::string CTranslationWriter::LegacyFile(std::string_view text) const {
  std::string strFile(text);
  // The byte-order mark stays unenciphered and readable.
  Encipher(strFile, UTF8_BOM.size(), m_keys.m_aLegacy);
  return strFile;
}

bool WriteTranslationFile(const std::wstring& strPath, std::string_view bytes) {
  // The deleter closes the file on every return path; a null pointer means _wfopen failed.
  std::unique_ptr<FILE, int (*)(FILE*)> pFile(_wfopen(strPath.c_str(), L"wb"), fclose);
  // The result is true only when every byte was written.
  return pFile && fwrite(bytes.data(), 1, bytes.size(), pFile.get()) == bytes.size();
}
