#pragma once
// The reader of Intercom5 replies. A reply carries no length and no terminator, so it is complete
// only once the record behind its header parses whole: the counts and text lengths inside the
// record say where it ends. The sender tells the reader which kind of reply it waits for.

#include "PortCommunicator.h"

// The kinds of reply a status query waits for (the reader's expected state).
enum EIC5ReplyKind : int {
  IC5_REPLY_NONE = -1,
  IC5_REPLY_ALERTS = 1,  // alert groups, or else the active alerts
  IC5_REPLY_NUMBER_OF_PRINTHEADS = 2,
  IC5_REPLY_INK_INFORMATION = 3,
  IC5_REPLY_BULK_INK_INFORMATION = 4,
  IC5_REPLY_REMAINING_INK = 5,
  IC5_REPLY_REMAINING_MAKEUP = 6,
  IC5_REPLY_FIRMWARE = 7,
  IC5_REPLY_LABEL_MONITOR = 8,
  IC5_REPLY_OEE_STATS = 9,
  IC5_REPLY_PRINT_COUNT = 10,
  IC5_REPLY_PRINT_COUNT_PER_10MLS = 11,
  IC5_REPLY_LABEL_MONITOR_AX = 12,
  IC5_REPLY_INK_NAME = 13,
  IC5_REPLY_MAKEUP_NAME = 14,
  IC5_REPLY_REMAINING_INK_TIME = 15,
  IC5_REPLY_REMAINING_MAKEUP_TIME = 16,
  IC5_REPLY_PRINT_GROUP_STATUS = 17,
};

constexpr int IC5_READ_BUFFER_SIZE = 1024;

class CIComm5PortReader : public CPortReader {
public:
  CIComm5PortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // True when the data holds a complete reply of the expected kind. Only the last header of the
  // expected id counts (an older reply before it is stale); its frame is the record alone, from
  // behind the header to the record's last byte.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
