#pragma once
// The device status record: 312 bytes, little-endian, that the lower port monitor hands over for
// the driver's status marker (and that a GETSTATUS reply carries).

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

#pragma pack(push, 1)
struct TReaJetDeviceStatus {
  DWORD adwReserved[2];
  DWORD m_dwDomain;   // REA-PI status domain
  DWORD m_dwCode;     // status code within the domain
  DWORD m_dwKind;     // EReaJetRecordKind; other values are passed on
  char m_szJob[32];   // the current job, zero-terminated within the field
  char m_szMessage[260];

  // The texts up to their first zero, never beyond their field; each byte one character.
  std::wstring Job() const { return FieldText(m_szJob, sizeof(m_szJob)); }
  std::wstring Message() const { return FieldText(m_szMessage, sizeof(m_szMessage)); }

private:
  static std::wstring FieldText(const char* pField, size_t cbField) {
    std::wstring strText;
    for (size_t i = 0; i < cbField && pField[i]; ++i) strText += static_cast<wchar_t>(static_cast<unsigned char>(pField[i]));
    return strText;
  }
};
#pragma pack(pop)

constexpr DWORD REAJET_DEVICE_STATUS_SIZE = 312;
static_assert(sizeof(TReaJetDeviceStatus) == REAJET_DEVICE_STATUS_SIZE);
static_assert(offsetof(TReaJetDeviceStatus, m_dwDomain) == 8);
static_assert(offsetof(TReaJetDeviceStatus, m_dwCode) == 12);
static_assert(offsetof(TReaJetDeviceStatus, m_dwKind) == 16);
static_assert(offsetof(TReaJetDeviceStatus, m_szJob) == 20);
static_assert(offsetof(TReaJetDeviceStatus, m_szMessage) == 52);

enum EReaJetRecordKind : DWORD {
  REAJET_RECORD_WAITING_FOR_USER = 1,
  REAJET_RECORD_ERROR = 2,
  REAJET_RECORD_MESSAGE = 3,
};
