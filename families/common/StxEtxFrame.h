#pragma once
// Replies framed STX ... ETX: the reader takes the last frame the family accepts, because a reply
// left over from an earlier query may come first.

#include "AsciiControl.h"

#include <string_view>

struct TFrameSpan {
  size_t nStart = 0;
  size_t nLength = 0;  // STX and ETX included
};

// Which STX in front of an ETX may open its frame.
enum class EFrameStart {
  Nearest,  // only the nearest: a frame holds no STX of its own
  Any,      // each STX before the ETX, the nearest first (binary fields may hold an STX byte)
};

// Walks the candidate frames from the end of the data, the ETXs from the last one, and returns
// the first one for which accept(frame) is true.
template <class FAccept>
bool FindLastStxEtxFrame(std::string_view data, EFrameStart eStart, FAccept&& accept, TFrameSpan& frame) {
  for (size_t nEtx = data.size(); nEtx-- > 1;) {  // an ETX at index 0 has no STX before it
    if (data[nEtx] != ETX) continue;
    for (size_t nStx = nEtx; nStx-- > 0;) {
      if (data[nStx] != STX) continue;
      const std::string_view candidate = data.substr(nStx, nEtx - nStx + 1);
      if (accept(candidate)) {
        frame = {nStx, candidate.size()};
        return true;
      }
      if (eStart == EFrameStart::Nearest) break;
    }
  }
  return false;
}
