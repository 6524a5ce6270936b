#pragma once
// The reply reader of the Domino A-series coders. Most replies have a fixed layout and are framed
// by CPortReader's own modes; the replies whose length the printer gives, and those a printer may
// answer with an error acknowledgement instead, are framed here (FRAME_CUSTOM), by the kind of
// reply the reader was armed for. A reply is complete only once every byte the handler reads from
// it has arrived; the frame is the reply from its first byte.

#include "PortCommunicator.h"

#include <string_view>

// The replies framed here; the reader's expected state says which one is awaited.
enum EDominoAReply : int {
  // A message's content (07 01 00 2F): 08 01 00 2F, a byte, a 4-byte big-endian length, then that
  // many bytes counted from the length field's end; or the error acknowledgement 09 01 00 2F 07.
  DOMINOA_REPLY_CONTENT = -1,
  // A message's name (04 01 00 96): 05 01 00 96, the name length N (2 bytes), N two-byte
  // characters; or the error acknowledgement 09 01 00 96 09.
  DOMINOA_REPLY_NAME = 1,
  // Whether a message exists (04 01 00 B9): 05 01 00 B9 and the answer byte.
  DOMINOA_REPLY_EXISTS = 2,
  // The free slot (07 01 00 3C): the acknowledgement with the slot number at byte 5, or the store-
  // full acknowledgement 09 01 00 3C 07.
  DOMINOA_REPLY_FREE_SLOT = 3,
};

// The two error acknowledgements a name or content query may get.
bool IsDominoAErrorReply(std::string_view reply);

class CDominoAPortReader : public CPortReader {
public:
  static constexpr int BUFFER_SIZE = 1024;

  CDominoAPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Arms the reader for one of the replies framed here.
  void Expect(EDominoAReply eReply);

  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;

private:
  // The first occurrence of the bytes in the data, or -1.
  static int Find(std::string_view data, std::string_view bytes);
  // Frames [nStart, nEnd) when nEnd bytes have arrived.
  bool FrameUpTo(int nStart, uint64_t nEnd, int nReceived);
};
