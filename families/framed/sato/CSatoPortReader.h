#pragma once
// The reader of Sato replies. Every reply is one STX ... ETX frame, and the kinds of reply differ
// only in their length, so the sender tells the reader which kind it waits for and the reader looks
// for a frame of that kind's length, the newest first.

#include "PortCommunicator.h"

// The kinds of reply a Sato query waits for (the reader's expected state).
enum ESatoReplyKind : int {
  SATO_REPLY_ANY_STATUS = 0,  // the detection: a Status3, Status4 or Status5 frame
  SATO_REPLY_STATUS4 = 1,     // 11 (Status3) or 27 bytes
  SATO_REPLY_STATUS5 = 2,     // 22 bytes
  SATO_REPLY_FIRMWARE_SB = 3,
  SATO_REPLY_FIRMWARE_SY = 4,
  SATO_REPLY_ALL_PARAMS = 5,  // 21 bytes or more, with "MODEL:" among the bytes received
};

// Frame lengths, STX and ETX included.
constexpr int SATO_STATUS3_LENGTH = 11;
constexpr int SATO_STATUS4_LENGTH = 27;
constexpr int SATO_STATUS5_LENGTH = 22;
constexpr int SATO_FIRMWARE_SB_LENGTH = 52;
constexpr int SATO_FIRMWARE_SY_LENGTH = 38;
constexpr int SATO_ALL_PARAMS_MIN_LENGTH = 21;

constexpr int SATO_READ_BUFFER_SIZE = 1024;

class CSatoPortReader : public CPortReader {
public:
  CSatoPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // True when the bytes hold a frame of the expected kind: tried from the last ETX backwards, and
  // for each ETX from the nearest STX before it backwards. The frame runs from the STX to one past
  // the ETX.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
