#pragma once
// The RFID read-back of the Zebra printers. With job tracking on, a status request in the job makes
// the monitor collect what the printer reports of the RFID labels it encoded: the EPC, USER and TID
// memory-bank data, each between its start and end tag, sent between the labels. The monitor turns
// it into a small XML text for the job's status record:
//
//   <RFID>
//     <EPCDATA DATATYPE="HEX">3000AB</EPCDATA>
//     <TIDDATA DATATYPE="ASCII-64">4g==</TIDDATA>
//   </RFID>
//
// with CR LF line ends. The bank mask is the job-information record's tracking flag (1 EPC, 2 USER,
// 4 TID); the data-type codes, one per requested bank in bank order, come from the same record.

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

class CSystem;
class TLog;

// What one read-back takes from the printer at most; the rest stays unread.
constexpr DWORD RFID_RECEIVE_BUFFER_SIZE = 4096;

// Reads what the printer sends back, for up to 10 reads and 25 s, until every requested bank's start
// tag has come. A read that brings nothing is followed by a pause of 200 ms and, from the third read
// on, a growing one (500 ms after the third, 1000 ms after the fourth, ... 4000 ms after the tenth).
// While logging is on, every piece read is dumped under csLog. At most RFID_RECEIVE_BUFFER_SIZE bytes.
std::string ReceiveRfidData(CSystem& system, HANDLE hPort, SHORT nBankMask, TLog& log, CRITICAL_SECTION& csLog);

// The XML text of the banks found in the received data, in the order EPC, USER, TID, whether or not
// the mask requested them. A bank's data ends at its end tag or at the next start tag or
// "</RFIDEND>", whichever comes first, else at the end of the data. Data-type codes: 64 "ASCII-64"
// (hexadecimal text, written as the Base64 of its bytes), 128 "HEX", 256 "NUM", any other
// "UNKNOWN" (these three as received).
std::string BuildRfidText(std::string_view received, SHORT nBankMask, std::span<const WORD, 4> awDataTypes);

// The whole read-back. False, with last error 30 (ERROR_READ_FAULT) and strText unchanged, when the
// printer sent nothing; else true and the text. The handler's ReadBackData hands the text on
// zero-terminated, as a buffer of strText.size() + 1 bytes, with that size as the out length.
bool ReadRfidBack(CSystem& system, HANDLE hPort, SHORT nBankMask, std::span<const WORD, 4> awDataTypes, TLog& log,
                  CRITICAL_SECTION& csLog, std::string& strText);
