#pragma once
// The small enumerations of the status model, each with the text the JSON report writes for it.
// A value outside an enumeration gets the text "-UNKNOWN <enumeration>-". The texts are constants:
// callers neither free nor change them.

#include <windows.h>

// The kind of a status entry.
enum EStatusType : DWORD {
  STATUS_TYPE_ERROR = 0,
  STATUS_TYPE_ERROR_FATAL = 1,
  STATUS_TYPE_INFO = 2,
  STATUS_TYPE_HIDDEN = 3,
  STATUS_TYPE_WARNING = 4,
  STATUS_TYPE_WARNING_STOPPED = 5,
};

// The summary of a report; the name keeps its three l, as the report's readers know it.
enum EOveralllStatus : DWORD {
  OVERALL_ERROR = 0,
  OVERALL_WARNING = 1,
  OVERALL_OK = 2,
};

// What the printer is doing.
enum EOperationState : DWORD {
  OPERATION_UNKNOWN = 0,
  OPERATION_BUSY = 1,
  OPERATION_OFFLINE = 2,
  OPERATION_ONLINE = 3,
  OPERATION_PAUSED = 4,
  OPERATION_PRINTING = 5,
  OPERATION_NOT_ACCESSIBLE = 6,  // the printer did not answer
};

// The printer's technology.
enum EPrinterType : DWORD {
  PRINTER_TYPE_UNKNOWN = 0,
  PRINTER_TYPE_HIGH_RESOLUTION_INK_JET = 1,
  PRINTER_TYPE_CONTINUOUS_INK_JET = 2,
  PRINTER_TYPE_THERMAL_TRANSFER_OVERPRINT = 3,
  PRINTER_TYPE_LASER_MARKER = 4,
  PRINTER_TYPE_THERMAL_INK_JET = 5,
  PRINTER_TYPE_THERMAL_TRANSFER_LABEL = 6,
  PRINTER_TYPE_COLOR_INK_JET_LABEL = 7,
  PRINTER_TYPE_DROP_ON_DEMAND = 8,
  PRINTER_TYPE_LABEL_APPLICATOR = 9,
};

// The type of a parameter value; it also decides how the report writes the value.
enum EParameterValueType : DWORD {
  VALUE_TYPE_UNDEFINED = 0,
  VALUE_TYPE_DATE = 1,
  VALUE_TYPE_DATETIME = 2,
  VALUE_TYPE_FLOAT = 3,
  VALUE_TYPE_INTEGER = 4,
  VALUE_TYPE_STRING = 5,
};

LPCWSTR EStatusTypeToString(DWORD dwType);
LPCWSTR EOveralllStatusToString(DWORD dwStatus);
LPCWSTR EOperationStateToString(DWORD dwState);
LPCWSTR EPrinterTypeToString(DWORD dwType);
LPCWSTR EParameterValueTypeToString(DWORD dwType);
