#pragma once
// Builds the in-band markers and records a printer driver puts into the job stream for the
// monitor: ESC "##" and a kind byte, then for most a 16-bit payload length and the payload.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace DriverRecords {

inline std::string Marker(char chKind, const std::string& strPayload) {
  WORD wLength = static_cast<WORD>(strPayload.size());
  return std::string("\x1b##") + chKind + std::string(reinterpret_cast<const char*>(&wLength), 2) + strPayload;
}

// What a settings record says; the record is the payload of marker ESC "##" 01.
struct TSettings {
  WORD wPayloadLength = 1724;  // 1724, or 2240 and more for the delay and option fields
  BYTE bTrackingVersion = 255;  // 255: no job tracking; 2 to 4: the form of the job-information records
  SHORT nJobTrackingValue = 0;  // read with a tracking version
  std::string strLanguageTag;   // up to 7 characters, such as "ZPL"
  std::wstring strLogFolder;
  std::string strJobStatusFolder;
  std::wstring strInstallationName;  // up to 259 characters
  WORD wMode = 0;
  WORD wFlags = 0;  // bit 1: no status requests during the job
  WORD wStore = 0;  // the printer's message store of the coders that keep messages
  WORD wCheckType = 3;
  WORD wCheckSeconds = 0;
  DWORD dwDelayMs = 0;
  signed char nOption = 0;
};

inline std::string SettingsRecord(const TSettings& settings) {
  std::string strRecord = Marker('\x01', std::string(settings.wPayloadLength, '\0'));
  auto Put = [&](size_t nOffset, const void* pData, size_t cbData) {
    if (nOffset + cbData <= strRecord.size()) memcpy(&strRecord[nOffset], pData, cbData);
  };
  Put(6, &settings.bTrackingVersion, 1);
  Put(72, &settings.nJobTrackingValue, 2);
  Put(74, settings.strJobStatusFolder.c_str(), settings.strJobStatusFolder.size());
  Put(594, settings.strLanguageTag.c_str(), std::min<size_t>(settings.strLanguageTag.size(), 7));
  Put(678, settings.strLogFolder.c_str(), settings.strLogFolder.size() * sizeof(wchar_t));
  Put(1198, settings.strInstallationName.c_str(),
      std::min<size_t>(settings.strInstallationName.size(), 259) * sizeof(wchar_t));
  Put(1720, &settings.wMode, 2);
  Put(1722, &settings.wFlags, 2);
  Put(1724, &settings.wStore, 2);
  Put(1726, &settings.wCheckType, 2);
  Put(1728, &settings.wCheckSeconds, 2);
  Put(1730, &settings.dwDelayMs, 4);
  Put(1734, &settings.nOption, 1);
  return strRecord;
}

// A job-information record (ESC "##" 03) of tracking version 2.
inline std::string JobInformationRecord(DWORD dwJobNumber, DWORD dwLabels, SHORT nTrackingFlag) {
  std::string strPayload(10, '\0');
  memcpy(&strPayload[0], &dwJobNumber, 4);
  memcpy(&strPayload[4], &dwLabels, 4);
  memcpy(&strPayload[8], &nTrackingFlag, 2);
  return Marker('\x03', strPayload);
}

// A job-information record of tracking versions 3 and 4: the fields of version 2, then the data-type
// codes of the requested RFID banks, and the rest of its 26 bytes.
inline std::string JobInformationRecord3(DWORD dwJobNumber, DWORD dwLabels, SHORT nTrackingFlag,
                                         const std::array<WORD, 4>& awDataTypes) {
  std::string strPayload = JobInformationRecord(dwJobNumber, dwLabels, nTrackingFlag).substr(6);
  strPayload.append(reinterpret_cast<const char*>(awDataTypes.data()), sizeof(awDataTypes));
  strPayload.resize(26, '\0');
  return Marker('\x03', strPayload);
}

// The status-request marker ESC "##" 04.
inline std::string StatusRequestMarker() { return Marker('\x04', ""); }

// ESC "##" 05 with a payload: the monitor drops it whole.
inline std::string DroppedMarker(const std::string& strPayload) { return Marker('\x05', strPayload); }

// ESC "##" "0": the printer gets it without its last byte.
inline std::string ShortMarker() { return "\x1b##0"; }

}  // namespace DriverRecords
