#pragma once
// The status query: two flag words, MAINSTATE and the state of the print system, each set flag
// one status entry.

#include "CKBACommon.h"

#include <vector>

// One flag of a status word: its mask, the printer's message number and the status it reports.
struct TKBAFlag {
  uint32_t dwMask;
  DWORD nMessage;
  EStatusID eID;
};

// Reads the hexadecimal word ("0x" and digits) of the tag and adds an entry for every flag of the
// table it has set. False when the tag is missing, holds no more than the prefix, or is negative;
// a word that is no number throws "invalid stoll argument", one beyond 64 bits "stoll argument out
// of range".
bool ParseFlagWord(const std::string& strReply, TStatusResult& result, const std::string& strTag,
                   const std::vector<TKBAFlag>& vecFlags);

// The flags of MAINSTATE and of STATE, in the order they are tested.
extern const std::vector<TKBAFlag> g_aKBAMainStateFlags;
extern const std::vector<TKBAFlag> g_aKBAStateFlags;

class CKBAStatus : public CKBACommon {
public:
  const char* GetRequest() override;
  DWORD Parse(const std::string& strReply, TStatusResult& result) override;
};
