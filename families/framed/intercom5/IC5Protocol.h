#pragma once
// The Intercom5 message protocol: every message, both ways, is a 4-byte header (type, 1, message
// id big-endian) and a payload. There is no length field, no checksum and no terminator: where a
// reply ends follows from its record, from the counts and text lengths inside it. The field
// readers and reply records below take a record apart; every read is checked against the bytes
// received, so a reply that is short, or whose counts and lengths claim more than arrived, fails
// instead of reading past its end.

#include <windows.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace IC5 {

// Message types.
constexpr BYTE MESSAGE_QUERY = 4;              // status query, to the printer
constexpr BYTE MESSAGE_QUERY_REPLY = 5;        // its reply; the payload is the reply record
constexpr BYTE MESSAGE_PRINT_GROUP_WRITE = 6;  // print group start or stop, to the printer
constexpr BYTE MESSAGE_JOB = 7;                // job messages in the print data
constexpr BYTE MESSAGE_JOB_REPLY = 8;          // payload byte 0: general response code
constexpr BYTE MESSAGE_PRINT_GROUP_REPLY = 9;  // payload byte 0: result, 0 = success

// Status query ids, with the record their reply carries.
constexpr WORD ID_NUMBER_OF_PRINTHEADS = 26410;   // NumberOfPrintheads
constexpr WORD ID_GROUP_ALERTS = 27157;           // ActiveAlertGroupVector
constexpr WORD ID_ACTIVE_ALERTS = 4000;           // ActiveAlertVector
constexpr WORD ID_INK_INFORMATION = 26460;        // InkInformation, per printhead
constexpr WORD ID_BULK_INK_INFORMATION = 26959;   // BulkInkInformation
constexpr WORD ID_REMAINING_INK = 12042;          // RemainingInk
constexpr WORD ID_REMAINING_MAKEUP = 12043;       // RemainingMakeup
constexpr WORD ID_FIRMWARE = 3103;                // Firmware
constexpr WORD ID_LABEL_MONITOR = 26253;          // LabelMonitor
constexpr WORD ID_OEE_STATS = 3091;               // OeeStats
constexpr WORD ID_PRINT_COUNT = 27252;            // PrintCount
constexpr WORD ID_PRINT_COUNT_PER_10MLS = 26461;  // PrintCountPer10mls, per printhead
constexpr WORD ID_LABEL_MONITOR_AX = 1015;        // LabelMonitorAx
constexpr WORD ID_INK_NAME = 12000;               // InkName
constexpr WORD ID_MAKEUP_NAME = 12045;            // MakeupName
constexpr WORD ID_REMAINING_INK_TIME = 10043;     // RemainingInkTime
constexpr WORD ID_REMAINING_MAKEUP_TIME = 10044;  // RemainingMakeupTime
constexpr WORD ID_PRINT_GROUP_STATUS = 27155;     // PrintGroupStatus, per printhead

#pragma pack(push, 1)
// The header of every message. The second byte is 1 in every message we build; replies are not
// checked for it.
struct TMessageHeader {
  BYTE byType;
  BYTE byOne;
  BYTE abyId[2];  // big-endian
};
#pragma pack(pop)
static_assert(sizeof(TMessageHeader) == 4);
static_assert(offsetof(TMessageHeader, byType) == 0);
static_assert(offsetof(TMessageHeader, byOne) == 1);
static_assert(offsetof(TMessageHeader, abyId) == 2);
constexpr size_t HEADER_SIZE = sizeof(TMessageHeader);

// A message as we send it: the header, then the payload bytes.
std::string BuildMessage(BYTE byType, WORD wId, std::initializer_list<BYTE> payload = {});

// True when a header of that type and id starts at nAt and lies wholly within the data.
bool IsHeaderAt(const BYTE* pData, size_t cbData, size_t nAt, BYTE byType, WORD wId);

// --- Field readers ---

// One field of a reply: holds its value and knows its width. The base reads in the host's byte
// order; the derived classes read big-endian, as every multi-byte field on the wire is.
template <class T>
class IC5BaseType {
public:
  virtual ~IC5BaseType() = default;

  // Reads the field at the offset and moves the offset past it; false (value and offset
  // untouched) when the data does not hold the whole field.
  bool Read(const std::string& strData, size_t& nOffset) {
    if (nOffset > strData.size() || strData.size() - nOffset < GetSize()) return false;
    ReadRaw(reinterpret_cast<const BYTE*>(strData.data()), nOffset);
    return true;
  }
  // Takes the value from pData + nOffset and advances the offset. The caller has made sure the
  // bytes are there: Read is the checked way in.
  virtual void ReadRaw(const BYTE* pData, size_t& nOffset) {
    memcpy(&m_value, pData + nOffset, sizeof(T));
    nOffset += sizeof(T);
  }
  size_t GetSize() const { return sizeof(T); }
  T GetValue() const { return m_value; }

protected:
  T m_value{};
};

template <class T>
class IC5BaseTypeShort : public IC5BaseType<T> {
  static_assert(sizeof(T) == 2);

public:
  void ReadRaw(const BYTE* pData, size_t& nOffset) override {
    this->m_value = static_cast<T>((pData[nOffset] << 8) | pData[nOffset + 1]);
    nOffset += 2;
  }
};

template <class T>
class IC5BaseTypeLong : public IC5BaseType<T> {
  static_assert(sizeof(T) == 4);

public:
  void ReadRaw(const BYTE* pData, size_t& nOffset) override {
    const uint32_t nBits = (uint32_t(pData[nOffset]) << 24) | (uint32_t(pData[nOffset + 1]) << 16) |
                           (uint32_t(pData[nOffset + 2]) << 8) | pData[nOffset + 3];
    this->m_value = static_cast<T>(nBits);
    nOffset += 4;
  }
};

// IEEE 754 single precision, big-endian.
class IC5BaseTypeFloat : public IC5BaseType<float> {
public:
  void ReadRaw(const BYTE* pData, size_t& nOffset) override {
    IC5BaseTypeLong<unsigned int> bits;
    bits.ReadRaw(pData, nOffset);
    m_value = std::bit_cast<float>(bits.GetValue());
  }
};

using TByte = IC5BaseType<unsigned char>;
using TWord = IC5BaseTypeShort<unsigned short int>;
using TDword = IC5BaseTypeLong<unsigned int>;
using TLong = IC5BaseTypeLong<int>;

// A length field and that many bytes of 8-bit text, without terminator. The length is a big-endian
// u32, in the firmware reply a u16.
class IC5String {
public:
  explicit IC5String(size_t cbLengthField = 4) : m_cbLengthField(cbLengthField) {}
  // False (text empty) when the length field, or the text it announces, is not wholly there.
  bool Read(const std::string& strData, size_t& nOffset);
  size_t GetSize() const { return m_cbLengthField + m_strText.size(); }
  const std::string& GetValue() const { return m_strText; }

private:
  size_t m_cbLengthField;
  std::string m_strText;
};

// Six big-endian u16 read as one unit (12 bytes).
class IC5WordArray {
public:
  bool Read(const std::string& strData, size_t& nOffset);
  size_t GetSize() const { return sizeof(m_awValues); }

private:
  WORD m_awValues[6] = {};
};

// --- Reply records ---

// A reply record. GetSize is the fixed bytes plus the texts and list items the record holds, so an
// empty record gives the least a reply of its kind can be.
class ResponseStrucure {
public:
  virtual ~ResponseStrucure() = default;
  virtual size_t GetSize() const = 0;
  // Reads the record at the offset and moves the offset past it; false when the data is too short.
  virtual bool Parse(const std::string& strData, size_t& nOffset) = 0;
};

// Parses an empty record at the offset: false when fewer bytes remain than its fixed part, or when
// it does not parse.
bool ParseRecord(ResponseStrucure& record, const std::string& strData, size_t& nOffset);

class NumberOfPrintheads : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TByte m_count;
};

class InkInformation : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TByte m_result;  // 1: the values are valid
  IC5BaseTypeFloat m_capacity;
  IC5BaseTypeFloat m_remaining;  // ml
  IC5String m_inkId;
};

class BulkInk : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  IC5String m_name;
  IC5String m_inkId;
  TDword m_capacity;
  TDword m_remaining;  // ml
  IC5String m_serialNumber;
  TWord m_expiryYear;
  TByte m_expiryMonth;
  TByte m_expiryDay;
};

class BulkInkInformation : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TByte m_reserved;
  TDword m_count;
  std::vector<BulkInk> m_vecItems;
};

class RemainingInk : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TByte m_level;  // percent
  TByte m_reserved;
};

// The make-up level comes in the same form as the ink level.
class RemainingMakeup : public RemainingInk {};

class Firmware : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  IC5String m_xml{2};  // an XML document
};

class LabelMonitor : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  IC5String m_reserved;
  IC5String m_currentLabel;
};

class LabelMonitorAx : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  IC5String m_reserved1, m_reserved2, m_reserved3;
  IC5String m_currentLabel;
};

class OeeStats : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TDword m_reserved1, m_reserved2;
  IC5String m_reserved3, m_reserved4;
  // C2 the throughput in prints per minute, C3 the throughput that counts as 100 % efficiency, C4
  // the total print count; the others are not used.
  TDword m_aCounters[8];
};

class PrintCountDetail : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TLong m_reserved1;
  TDword m_printCount;
  TDword m_reserved2, m_reserved3;
};

class PrintCount : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TDword m_count;
  std::vector<PrintCountDetail> m_vecItems;
};

class PrintCountPer10mls : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TByte m_result;  // 1: the count is valid
  TDword m_printsPer10ml;
};

class InkName : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  IC5String m_name;
};

class MakeupName : public InkName {};

class RemainingInkTime : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TDword m_hours;
};

class RemainingMakeupTime : public RemainingInkTime {};

class PrintGroupStatus : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TWord m_state;
};

class ActiveAlert : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TWord m_code;
  TByte m_reserved1;
  IC5WordArray m_reserved2;
  TByte m_reserved3, m_reserved4;
};

class ActiveAlertVector : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TByte m_count;
  std::vector<ActiveAlert> m_vecItems;
};

class ActiveAlertGroup : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TWord m_code;
  IC5WordArray m_reserved1;
  TLong m_reserved2, m_reserved3, m_reserved4;
  TByte m_reserved5, m_reserved6, m_reserved7, m_reserved8;
  IC5String m_reserved9;
};

class ActiveAlertGroupVector : public ResponseStrucure {
public:
  size_t GetSize() const override;
  bool Parse(const std::string& strData, size_t& nOffset) override;
  TDword m_count;
  std::vector<ActiveAlertGroup> m_vecItems;
};

}  // namespace IC5
