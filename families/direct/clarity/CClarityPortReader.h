#pragma once
// Finds Clarity frames in the bytes the printer sent. Frames are not checked against their header
// checksum or CRC: the printer's frames are taken as they come.

#include "PortCommunicator.h"

class CClarityPortReader : public CPortReader {
 public:
  // What a wait expects (the reader's expected state in the custom mode).
  static constexpr int EXPECT_ANY = 0;         // a frame with a kind bit of 0x0C ends it too
  static constexpr int EXPECT_ANSWER = 1;      // only an 18-byte answer or a 'C' frame ends it
  static constexpr int EXPECT_POLL_REPLY = 2;  // a whole poll reply (kind 0x13)

  CClarityPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // The job-stream waits: whether the frames in the data end the wait. The frame start is the first
  // frame's, the frame end the sum of the frames' lengths behind it. A poll reply: the first header
  // A5 13 .. E4 whose whole frame has arrived; the frame is that frame.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;

  // The next frame in the window [nFrom, nEnd): its offset and length (true), or none.
  static bool FindFrame(const BYTE* pBuffer, size_t nFrom, size_t nEnd, size_t& nAt, size_t& nLength);

 private:
  bool FindPollReply(const BYTE* pBuffer, size_t nReceived);
};
