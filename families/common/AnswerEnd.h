#pragma once
// Where a printer's answer ends, for the reads that take it with ReadFromPrinter: the reading stops
// as soon as the answer is whole instead of waiting for a read that brings nothing, which on a
// network port costs a whole read time-out.

#include "TPortHandlerClass.h"

#include <string_view>

// The answer is whole once the bytes read hold the terminator.
inline TAnswerComplete AnswerHolding(std::string_view terminator) {
  return [terminator](const BYTE* pAnswer, DWORD cbAnswer) {
    return std::string_view(reinterpret_cast<const char*>(pAnswer), cbAnswer).find(terminator) != std::string_view::npos;
  };
}

// The answer is a record of a fixed length.
inline TAnswerComplete AnswerOfLength(DWORD cbRecord) {
  return [cbRecord](const BYTE*, DWORD cbAnswer) { return cbAnswer >= cbRecord; };
}
