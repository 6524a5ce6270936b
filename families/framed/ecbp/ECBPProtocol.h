#pragma once
// ECBP, the binary protocol of the Markem-Imaje coders: frames of a command byte, a big-endian
// 16-bit data length, the data and a one-byte block check (the XOR of all bytes before it). The
// control bytes ACK, NAK and ENQ travel alone. A coder answers a request with ACK followed by its
// reply frame, or with NAK when it refuses the request.

#include "AsciiControl.h"
#include "Exception.h"
#include "PortCommunicator.h"

#include <cstdint>
#include <string>
#include <vector>

// What a reader waits for: a status reply, or the answer to a job command (its function id).
enum EECBPReplyKind : DWORD {
  ECBP_REPLY_ALERTS = 1,
  ECBP_REPLY_JOB_INFO = 5,
  ECBP_REPLY_PRINT_COUNT = 6,
  ECBP_REPLY_CARTRIDGE_0 = 7,
  ECBP_REPLY_CARTRIDGE_1 = 8,
  ECBP_REPLY_FIRST_JOB_COMMAND = 4001,
  ECBP_REPLY_LAST_JOB_COMMAND = 4018,
};

// The block check of a frame: the XOR of all bytes but the last (0 for a one-byte buffer).
BYTE ECBPComputeBCC(const BYTE* pBuffer, size_t nLength);
// The checksum of a message download: every byte but the first three and the last four, each a
// signed 8-bit value, summed with wrap-around.
uint32_t ECBPSumBytes(const BYTE* pBuffer, size_t nLength);

// Results of CEnhStatus::CheckReply.
enum EECBPCheck : DWORD { ECBP_REFUSED = 0, ECBP_INCOMPLETE = 1, ECBP_COMPLETE = 2 };

// A reply decoder: ACK, the reply's command byte, the data length, the data and the BCC (which is
// not verified).
class CEnhStatus {
public:
  virtual ~CEnhStatus() = default;

  DWORD CheckReply(const BYTE* pReply, size_t nLength);

  // A big-endian unsigned number of sizeof(T) bytes (1, 2 or 4).
  template <class T>
  static T GetNumValue(const BYTE* pBuffer) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    AssertOrThrow(pBuffer != nullptr, "hexBuffer == NULL", "MarkemImajeECBPMachine", __LINE__,
                  "CEnhStatus::GetNumValue");
    uint32_t nValue = 0;
    for (size_t i = 0; i < sizeof(T); ++i) nValue = nValue << 8 | pBuffer[i];
    return static_cast<T>(nValue);
  }

  BYTE m_byCommand;
  size_t m_nMinLength;
  WORD m_wDataLength = 0;

protected:
  CEnhStatus(BYTE byCommand, size_t nMinLength) : m_byCommand(byCommand), m_nMinLength(nMinLength) {}
  // Reads the data part (the data, then the BCC); false when the data is too short for the
  // reply's layout, so that the reply is refused instead of read beyond its bytes.
  virtual bool Decode(const BYTE* pData, size_t nData) = 0;
};

class CECBPAlertResponse : public CEnhStatus {
public:
  CECBPAlertResponse() : CEnhStatus(0xD2, 5) {}
  BYTE m_byCount = 0;
  std::vector<WORD> m_vecAlerts;

protected:
  bool Decode(const BYTE* pData, size_t nData) override;
};

class CECBPJobInfoResponse : public CEnhStatus {
public:
  CECBPJobInfoResponse() : CEnhStatus(0x91, 5) {}
  std::string m_strJobName;

protected:
  bool Decode(const BYTE* pData, size_t nData) override;
};

class CECBPPrintCountResponse : public CEnhStatus {
public:
  CECBPPrintCountResponse() : CEnhStatus(0x56, 7) {}
  uint32_t m_nPrintCount = 0;

protected:
  bool Decode(const BYTE* pData, size_t nData) override;
};

// Slot 0 holds the ink, slot 1 the solvent.
class CECBPCartridgeResponse : public CEnhStatus {
public:
  explicit CECBPCartridgeResponse(uint32_t nSlot) : CEnhStatus(0xBF, nSlot == 0 ? 59 : 54), m_nSlot(nSlot) {}
  uint32_t m_nSlot;
  std::string m_strSerialNumber;
  BYTE m_byExpiryMonth = 0;
  BYTE m_byExpiryYear = 0;  // minus 2000
  std::string m_strConsumableId;

protected:
  bool Decode(const BYTE* pData, size_t nData) override;
};

// Whether the bytes hold a complete reply of the kind; any byte completes a kind without decoder.
bool DecodeECBPReply(const BYTE* pReply, size_t nLength, DWORD dwReplyKind);

// Frames ECBP replies (mode 16): a status reply once it decodes, the answer to a job command at
// once, except that after a lone ACK to a message download the coder may still send a frame, so
// that ACK counts only after a quiet time.
class CECBPPortReader : public CPortReader {
public:
  CECBPPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner) : CPortReader(pSystem, hPort, pOwner) {}

  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
  DWORD GetReadTime() override { return 2 * m_dwQuietTime; }
  bool IgnoreNotReady() override { return true; }

  DWORD m_dwQuietTime = 10000;  // ms
  int32_t m_nSeenLength = -1;
  DWORD m_dwLastDataTick = 0xFFFFFFFF;
};

// A communicator over a new ECBP reader.
CPortCommunicator* CreateECBPCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pOwner);
// Arms the reader for mode 16 with the reply kind as expected state.
void ArmECBPReader(CPortCommunicator& communicator, DWORD dwReplyKind);
