#pragma once
// When a status update asks the printer: the mode says who asks, the handler's status check type
// which modes may, and the phase of an in-band command when the scanner hands it on.

#include <windows.h>

// Status-update modes: the mode byte of UpdateAndPublishStatus, IsStatusCheckAllowed and
// TStatusRequest::m_nMode. An in-band command's parameter is its mode, so a family command may
// bring a value of its own.
enum EStatusUpdateMode : BYTE {
  STATUS_MODE_QUERY = 0,             // a query of the private protocol
  STATUS_MODE_SETTINGS_RECORD = 1,   // the driver's settings record in the job
  STATUS_MODE_JOB_INFORMATION = 2,   // the driver's job-information record
  STATUS_MODE_STATUS_MARKER = 3,     // a status-request marker
  STATUS_MODE_END_OF_JOB = 4,        // the end of every job
};

// Status check types (m_dwStatusCheckType, from the driver's settings): which modes may ask the
// printer (IsStatusCheckAllowed) and when a check is due (IsStatusCheckNeeded).
enum EStatusCheckType : DWORD {
  STATUS_CHECK_NEVER = 0,              // no mode; with a status request mode every mode but the end of a job
  STATUS_CHECK_QUERIES = 1,            // queries only
  STATUS_CHECK_IN_JOB = 2,             // the job's records and markers; in request mode 1 it becomes 1
  STATUS_CHECK_DEFAULT = 3,            // queries and the job's records
  STATUS_CHECK_AFTER_SETTINGS = 4,     // only after the settings record
  STATUS_CHECK_QUERIES_AND_JOB_END = 5,
  STATUS_CHECK_REPORT_ONLY = 6,        // as 3, and what a poll finds never holds or fails the job
  STATUS_CHECK_FORCED_ALWAYS = 10,     // outside request mode 1 a forced check is always due
};

// The phases in which the scanner hands an in-band command to HandleEmbeddedCommand and the family
// (OnCallFunction): the scanner's state at that moment.
constexpr DWORD COMMAND_PHASE_BEFORE = 4;  // the command is found, its bytes are not handled yet
constexpr DWORD COMMAND_PHASE_AFTER = 9;   // the command's bytes are handled
