/*
 * Sizes Macsa job data with the Leonardo rule: data runs up to the first ESC.
 */
#include "TParseHandlerMacsa.h"

#include "direct/leonardo/TParseHandlerLeonardo.h"

bool TParseHandlerMacsa::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  return TParseHandlerLeonardo::DataLengthBeforeEscape(pData, dwAvailable, dwLength);
}
