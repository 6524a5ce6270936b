#include "PugiLoader.h"

#include "Exception.h"

#include <fastlz.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Our chosen keys; a driver may name others in its settings.
constexpr char DEFAULT_KEY[] =
    "ShiVz4we62kRRuHdr1ZcVfCqFwf3tsS1i9aY0tEr3hXAAHhAFIoBHXm8BaiKlC0HOIAVkxrjwLZzG7w7bQEzR8fUizAWDuOT"
    "vmJ9QkUcMVLDDGpNrCGlFfanviRInf56iZiH3qsplS8aWX8JOtD7AJv4EDWsJYlVa819YQVF8PAW0UTXPLE80FxvrdVMVgWP"
    "mupv7rrUnTyWOvyL592YsBiZgBZmqLJ7yuzC6BsozHCazggBWXYCapHkxLnJQE2Spuq83VBgPFpqhmHiF7dC0Bl5FwCWOZVx"
    "qUKuuuSSVvblTtSpIggOrI9migS7LoTeAoIB7zZuQu3TLrH8RimSE0CPU8rk0citE1UlFpGkQTUAXwiIKpl6DjfU5vYaCMNV"
    "uPG1uAxZJSHlswrCUHwqgaAKOcA97cass4e5o4o4DXft9y2cmwDvAJ8K9zfP79tM3zibwX05VoDZRTPibXwm18YF70HS3RDg"
    "OqyDT5TQOp4J5hoGNGF6L8e792Xz4GaeBa8usrAblLnFUo0i655K1JaKvTsftUk1AC1Swax3FHP5yMbqy9AoEAi5pmFV9esW"
    "cBXRxEfVb8WRmQZOJ8HJK5PNyJjDXnZGS9hM8d4h48ng3xcnJBNSabB6erxmDg6KDq6g6v8IoNc0hFvBwi4D8SmZTS1F8biB"
    "JOLE1sqFPiPOEuf9YCKtF91YbjZMhPXOkjGZCVt58IpCBGDEJicrfxfJCcnfv0NLZj7aOJdhTJe7muHnuSUPuWyCdsOehRHl"
    "FiWJuHsNHomOceodOegadtZR5TCt3bRgGPXnp9PuwEFxxd2BjsSjqS3NM4vUu0USXu27Knviw0wZJHMrzR3WfSL6d19k4hgj"
    "ewWY8ngEjMM28mVRkRDbzho4vzn0d2xTgAinAzzQhViUO7BTK1AXYIeWoXUaVzmLV4GvkxISRrsKnXHKbCsZiXEpguZ1Mj7U"
    "j0aEArVbOGYoC7bbh2CTtpd4ESUbO3ZKSFHt7UsYwOAs4e55Usxf8hsVnUufo8nA";
constexpr char DEFAULT_LEGACY_KEY[] = "DJEEKPX";
static_assert(sizeof(DEFAULT_KEY) - 1 == TRANSLATION_KEY_LENGTH);
static_assert(sizeof(DEFAULT_LEGACY_KEY) - 1 == TRANSLATION_LEGACY_KEY_LENGTH);

constexpr BYTE UTF8_BOM[] = {0xEF, 0xBB, 0xBF};
constexpr std::string_view SIGNATURE_TAG = "PIF:";
// "PIF:", "0x" and four hexadecimal digits of the CRC, two characters nobody compares.
constexpr size_t SIGNATURE_FIELD_LENGTH = 12;
constexpr size_t SIGNATURE_CRC_LENGTH = 6;
// A text that decompresses to 50 times its file or more is a damaged or hostile size field.
constexpr uint64_t MAX_EXPANSION = 50;

constexpr const char* SOURCE_FILE = "loader";

// The path as the messages show it: the low byte of each UTF-16 unit.
std::string NarrowPath(LPCWSTR pPath) {
  std::string strPath;
  for (LPCWSTR p = pPath; p && *p; ++p) strPath += static_cast<char>(*p & 0xFF);
  return strPath;
}

[[noreturn]] void Fail(const std::string& strMessage, DWORD dwLine, const char* pszFunction) {
  ThrowException(strMessage.c_str(), SOURCE_FILE, dwLine, pszFunction);
}

std::string Quoted(LPCWSTR pPath) { return "'" + NarrowPath(pPath) + "'"; }

template <size_t N>
void Decipher(BYTE* pData, uint64_t cbData, const std::array<char, N>& aKey) {
  for (uint64_t i = 0; i < cbData; ++i) pData[i] ^= static_cast<BYTE>(aKey[i % N]);
}

bool StartsWithBom(const BYTE* pData, uint64_t cbData) {
  return cbData >= sizeof(UTF8_BOM) && std::equal(UTF8_BOM, UTF8_BOM + sizeof(UTF8_BOM), pData);
}

struct TFileCloser {
  void operator()(FILE* pFile) const { fclose(pFile); }
};

void ReportFailedForm(const char* pszForm, LPCWSTR pPath) {
  PrintDebugMessage(("Failed loading " + std::string(pszForm) + " pif to memory: " + NarrowPath(pPath) + "\n").c_str());
}

}  // namespace

const TTranslationKeys& DefaultTranslationKeys() {
  static const TTranslationKeys keys = [] {
    TTranslationKeys defaults{};
    std::copy_n(DEFAULT_KEY, TRANSLATION_KEY_LENGTH, defaults.m_aCompressed.begin());
    std::copy_n(DEFAULT_LEGACY_KEY, TRANSLATION_LEGACY_KEY_LENGTH, defaults.m_aLegacy.begin());
    return defaults;
  }();
  return keys;
}

WORD Crc16CcittFalse(const BYTE* pData, size_t cbData) {
  WORD wCrc = 0xFFFF;
  for (size_t i = 0; i < cbData; ++i) {
    wCrc ^= static_cast<WORD>(pData[i] << 8);
    for (int nBit = 0; nBit < 8; ++nBit)
      wCrc = (wCrc & 0x8000) ? static_cast<WORD>((wCrc << 1) ^ 0x1021) : static_cast<WORD>(wCrc << 1);
  }
  return wCrc;
}

CPugiLoader::CPugiLoader(bool bVerifySignature, bool bDebugXml, const TTranslationKeys& keys)
    : m_bVerifySignature(bVerifySignature), m_bDebugXml(bDebugXml), m_keys(keys) {}

TLoadedDocument CPugiLoader::Load(LPCWSTR pPath) {
  if (m_bDebugXml) {
    try {
      return LoadFileDebugXml(pPath);
    } catch (const CException&) {
      ReportFailedForm("debug xml", pPath);
    }
  }
  try {
    return LoadFileCompressed(pPath);
  } catch (const CException&) {
    ReportFailedForm("compressed", pPath);
    if (!m_bDebugXml) throw;
  }
  try {
    return LoadFileLegacy(pPath);
  } catch (const CException&) {
    ReportFailedForm("legacy", pPath);
    throw;
  }
}

TFileBuffer CPugiLoader::ReadFileToMemory(LPCWSTR pPath) {
  constexpr const char* FUNCTION = "CPugiLoader::ReadFileToMemory";
  std::unique_ptr<FILE, TFileCloser> pFile(pPath ? _wfopen(pPath, L"rb") : nullptr);
  if (!pFile) Fail("Opening of " + Quoted(pPath) + " failed", 164, FUNCTION);
  const std::string strLoadFailed = "Load of " + Quoted(pPath) + " failed: ";
  const int64_t nSize = _fseeki64(pFile.get(), 0, SEEK_END) == 0 ? _ftelli64(pFile.get()) : -1;
  if (nSize < 0 || _fseeki64(pFile.get(), 0, SEEK_SET) != 0) Fail(strLoadFailed, 177, FUNCTION);

  TFileBuffer buffer;
  buffer.m_cbData = static_cast<uint64_t>(nSize);
  // Value-initialised: the padding behind the data must be zeros.
  buffer.m_pData.reset(new (std::nothrow) BYTE[buffer.m_cbData + FILE_BUFFER_PADDING]());
  if (!buffer.m_pData || fread(buffer.m_pData.get(), 1, buffer.m_cbData, pFile.get()) < buffer.m_cbData)
    Fail(strLoadFailed, 177, FUNCTION);
  return buffer;
}

TLoadedDocument CPugiLoader::LoadFileCompressed(LPCWSTR pPath) {
  constexpr const char* FUNCTION = "CPugiLoader::LoadFileCompressed";
  TFileBuffer file = ReadFileToMemory(pPath);
  Decipher(file.m_pData.get(), file.m_cbData, m_keys.m_aCompressed);

  // The size field is signed; nothing of 0 bytes or less, nor 50 times the file or more, is ever
  // decompressed. The arithmetic is 64-bit so that no file size can wrap the check. FastLZ also
  // needs a body of at least one byte (it reads the level from it) that its int length can hold.
  const std::string strFailed = "File " + Quoted(pPath) + " decompress failed";
  int32_t nSize = 0;
  if (file.m_cbData < sizeof(nSize)) Fail(strFailed, 232, FUNCTION);
  memcpy(&nSize, file.m_pData.get(), sizeof(nSize));
  const uint64_t cbBody = file.m_cbData - sizeof(nSize);
  if (nSize <= 0 || MAX_EXPANSION * file.m_cbData <= static_cast<uint64_t>(nSize) || cbBody == 0 || cbBody > INT_MAX)
    Fail(strFailed, 232, FUNCTION);

  std::unique_ptr<BYTE[]> pText(new (std::nothrow) BYTE[nSize]);
  if (!pText) Fail("Load of " + Quoted(pPath) + " failed: ", 236, FUNCTION);
  const int nResult =
      fastlz_decompress(file.m_pData.get() + sizeof(nSize), static_cast<int>(cbBody), pText.get(), nSize);
  file.m_pData.reset();
  if (nResult == 0) Fail(strFailed, 246, FUNCTION);
  if (nResult != nSize)
    Fail(strFailed + " (got " + std::to_string(nResult) + ", should be " + std::to_string(nSize) + ")", 247, FUNCTION);
  if (!StartsWithBom(pText.get(), static_cast<uint64_t>(nSize)))
    Fail("File " + NarrowPath(pPath) + " should be in UTF-8 encoding!", 251, FUNCTION);
  return ParseInPlace(pPath, std::move(pText), static_cast<uint64_t>(nSize));
}

TLoadedDocument CPugiLoader::LoadFileLegacy(LPCWSTR pPath) {
  constexpr const char* FUNCTION = "CPugiLoader::LoadFileLegacy";
  // The file's own buffer serves as the document's: its zero padding supplies the two zero bytes
  // that end the text for the signature search, and they are parsed with it.
  TFileBuffer file = ReadFileToMemory(pPath);
  static_assert(FILE_BUFFER_PADDING >= 2);
  BYTE* pData = file.m_pData.get();
  const uint64_t cbData = file.m_cbData;
  if (!StartsWithBom(pData, cbData))
    Fail("File " + NarrowPath(pPath) + " should be in UTF-8 encoding!", 293, FUNCTION);
  Decipher(pData + sizeof(UTF8_BOM), cbData - sizeof(UTF8_BOM), m_keys.m_aLegacy);

  const std::string strWrongSignature = "Wrong signature in file " + NarrowPath(pPath);
  char* pText = reinterpret_cast<char*>(pData);
  char* pField = strstr(pText, SIGNATURE_TAG.data());
  if (!pField || strlen(pField) <= SIGNATURE_FIELD_LENGTH) Fail(strWrongSignature, 300, FUNCTION);
  if (m_bVerifySignature) {
    // The field ends before the text's zero, so at least one byte of the file stands behind it.
    const uint64_t nSigned = static_cast<uint64_t>(pField - pText) + SIGNATURE_FIELD_LENGTH;
    char szCrc[SIGNATURE_CRC_LENGTH + 1];
    snprintf(szCrc, sizeof(szCrc), "0x%04X", Crc16CcittFalse(pData + nSigned, cbData - nSigned));
    if (memcmp(szCrc, pField + SIGNATURE_TAG.size(), SIGNATURE_CRC_LENGTH) != 0)
      Fail(strWrongSignature, 311, FUNCTION);
  }
  // The parser never sees the field.
  memset(pField, ' ', SIGNATURE_FIELD_LENGTH);
  return ParseInPlace(pPath, std::move(file.m_pData), cbData + 2);
}

void CPugiLoader::Validate(LPCWSTR pPath, const TLoadedDocument& loaded, const pugi::xml_parse_result& result) {
  constexpr const char* FUNCTION = "CPugiLoader::Validate";
  const std::string strLoadFailed = "Load of " + Quoted(pPath) + " failed: ";
  // The XML library reports a document without any element as a failed parse; it is the missing
  // root element below.
  if (!result && result.status != pugi::status_no_document_element)
    Fail(strLoadFailed + std::to_string(result.status) + " (" + result.description() + ")", 149, FUNCTION);
  if (!loaded.m_pDocument->select_node(L"/*")) Fail(strLoadFailed + "Could not determine root tag", 154, FUNCTION);
}

TLoadedDocument CPugiLoader::LoadFileDebugXml(LPCWSTR pPath) {
  TFileBuffer file = ReadFileToMemory(pPath);
  return ParseInPlace(pPath, std::move(file.m_pData), file.m_cbData);
}

TLoadedDocument CPugiLoader::ParseInPlace(LPCWSTR pPath, std::unique_ptr<BYTE[]> pBuffer, uint64_t cbBuffer) {
  TLoadedDocument loaded;
  loaded.m_pBuffer = std::move(pBuffer);
  loaded.m_cbBuffer = cbBuffer;
  loaded.m_pDocument = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      loaded.m_pDocument->load_buffer_inplace(loaded.m_pBuffer.get(), static_cast<size_t>(cbBuffer));
  Validate(pPath, loaded, result);
  return loaded;
}
