#pragma once
// The job stream of an Mperia controller: the driver's in-band markers, and XML requests of the
// driver, each ending with "</request>" CR LF, after which the controller's reply is checked.

#include "ParseHandler.h"

// The command found at the end of each request of the job.
constexpr DWORD MPERIA_REQUEST_END_ID = 300;
constexpr DWORD MPERIA_FUNCTION_MESSAGE_CHECK = 11;

class TParseHandlerMperia : public TParseHandlerDriverMarkers {
public:
  void RegisterCommands() override;
  // The end of a request is its 12 bytes, once they have all arrived.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
