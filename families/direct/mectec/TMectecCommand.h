#pragma once
// One field of a Mectec message, as a job-stream command defined it.

#include <windows.h>

#include <string>

enum EMectecFieldType : WORD {
  MECTEC_FIELD_GRAPHIC = 1,
  MECTEC_FIELD_TEXT = 2,
  MECTEC_FIELD_BARCODE = 3,
  MECTEC_FIELD_COUNTER_TEXT = 4,
  MECTEC_FIELD_DATETIME_TEXT = 5,
};

struct TMectecCommand {
  static constexpr size_t NAME_LIMIT = 31;  // the longest name or header text kept

  WORD wType = 0;
  std::string strName;
  bool bHasData = false;
  std::string strData;  // text, or a graphic's bytes
};
