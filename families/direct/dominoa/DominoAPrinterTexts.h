#pragma once
// The Domino A-series printer states and fault numbers as the job's status text shows them.

#include <windows.h>

enum EDominoAStateGroup {
  DOMINOA_GROUP_WAIT,   // the job waits: "Waiting - %s."
  DOMINOA_GROUP_PRINT,  // the job goes on; the text is shown nowhere
  DOMINOA_GROUP_FAULT,  // the job fails: "Error - %s."
};

struct TDominoAPrinterState {
  LONG nState;
  const wchar_t* pszText;
  EDominoAStateGroup eGroup;
};

// The printer state number's entry, or null for a number the table does not know (print group).
const TDominoAPrinterState* DominoAPrinterState(LONG nState);
// The text of a fault number, or null for one without a text.
const wchar_t* DominoAFaultText(LONG nFault);
