/*
 * Decides whether the bytes received hold a complete Sato reply. It searches for an STX..ETX frame
 * whose length suits the kind of reply the sender expects, and records that frame's bounds in
 * m_nFrameStart and m_nFrameEnd.
 */
#include "CSatoPortReader.h"

#include "StxEtxFrame.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view MODEL_KEY = "MODEL:";

// The constructor's expected state of -1 matches no case, so no frame fits until a kind is set.
bool Fits(int nExpectedKind, int nLength, bool bHasModel) {
  switch (nExpectedKind) {
    case SATO_REPLY_ANY_STATUS:
      return nLength == SATO_STATUS3_LENGTH || nLength == SATO_STATUS5_LENGTH || nLength == SATO_STATUS4_LENGTH;
    case SATO_REPLY_STATUS4: return nLength == SATO_STATUS3_LENGTH || nLength == SATO_STATUS4_LENGTH;
    case SATO_REPLY_STATUS5: return nLength == SATO_STATUS5_LENGTH;
    case SATO_REPLY_FIRMWARE_SB: return nLength == SATO_FIRMWARE_SB_LENGTH;
    case SATO_REPLY_FIRMWARE_SY: return nLength == SATO_FIRMWARE_SY_LENGTH;
    case SATO_REPLY_ALL_PARAMS: return nLength >= SATO_ALL_PARAMS_MIN_LENGTH && bHasModel;
    default: return false;
  }
}

}  // namespace

CSatoPortReader::CSatoPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, SATO_READ_BUFFER_SIZE) {
  m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  m_nExpectedState = -1;
}

bool CSatoPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  // Reset first so that a failed check leaves the span as the whole buffer.
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  if (!pBuffer || nReceived <= 0) return false;
  const std::string_view data(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  // The search covers everything received, not only the candidate frame.
  const bool bHasModel = data.find(MODEL_KEY) != std::string_view::npos;
  // The replies' binary fields may hold an STX byte: every STX before an ETX may open the frame.
  auto fits = [&](std::string_view candidate) {
    return Fits(nExpectedState, static_cast<int>(candidate.size()), bHasModel);
  };
  TFrameSpan frame;
  if (!FindLastStxEtxFrame(data, EFrameStart::Any, fits, frame)) return false;
  m_nFrameStart = static_cast<int>(frame.nStart);
  m_nFrameEnd = static_cast<int>(frame.nStart + frame.nLength);
  return true;
}
