#pragma once
// One exchange with the printer: a request written through the lower port monitor and a reply
// read back until a framing rule says it is complete. Nothing here blocks for longer than one
// write pass and one read pass, so the polling engine can interleave status steps with a job.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CResizeableBuffer;
class CSystem;
class TLog;

// How a reader recognises a complete reply.
enum EFramingMode : int {
  FRAME_BYTE_COUNT = 0,        // as many bytes as the start marker's length says
  FRAME_TERMINATOR = 1,        // up to the last start marker, which ends the reply
  FRAME_START_END_REST = 2,    // start and end markers, frame to the end of the data
  FRAME_START_BEFORE_END_REST = 3,
  FRAME_START_END = 4,         // start and end markers, frame from start to end
  FRAME_START_BEFORE_END = 5,
  FRAME_EITHER_MARKER = 6,
  FRAME_PATTERN_REST = 7,      // a fixed-length pattern of prefix and suffix
  FRAME_PATTERN = 8,
  FRAME_PREFIX_SUFFIX = 9,
  FRAME_LENGTH_FIELD = 10,     // a little-endian length field
  FRAME_LENGTH_FIELD_BE = 11,  // a four-byte big-endian length field
  FRAME_LENGTH_FIELD_ANY = 12,
  FRAME_ANYTHING = 13,
  FRAME_START_OR_PATTERN = 14,
  FRAME_ACK_NAK = 15,          // both markers, or prefix and suffix, anywhere
  FRAME_CUSTOM = 16,           // the family's CustomCheckFunction
};

// Read errors of an exchange.
constexpr DWORD READ_ERROR_FAILED = ERROR_READ_FAULT;  // 30
constexpr DWORD READ_ERROR_TIMEOUT = 1460;             // ERROR_TIMEOUT
constexpr int DEFAULT_READ_TIMEOUT_MS = 20000;
// The most a reply may hold. Real replies are a few kilobytes (the largest readers start at 10 KB);
// a printer that floods the port fails the exchange here instead of growing the buffer without end.
// Frame indexes stay ints.
constexpr size_t READ_BUFFER_LIMIT = 1u << 20;
static_assert(READ_BUFFER_LIMIT <= static_cast<size_t>(INT32_MAX), "frame indexes are 32-bit");

class CPortReader {
public:
  CPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner, int nBufferSize = 1024);
  virtual ~CPortReader() = default;
  CPortReader(const CPortReader&) = delete;
  CPortReader& operator=(const CPortReader&) = delete;

  // The family's own test of mode 16; it sets m_nFrameStart and m_nFrameEnd (one past the end).
  virtual bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState);
  virtual std::string GetResponseFrame();
  virtual DWORD GetReadTime();   // ms of one read pass
  virtual DWORD GetReadDelay();  // ms to sleep before each read
  virtual bool IgnoreReadFault();
  virtual bool IgnoreNotReady();

  // Arms the reader for a new exchange with two markers and a framing mode.
  void SetResponseMarkers(const void* pStart, int nStartLength, const void* pEnd, int nEndLength, int nMode);
  // Arms the reader for a fixed-length pattern (mode 7), or prefix and suffix anywhere (mode 9)
  // when the total length is 0.
  void SetResponsePattern(const void* pPrefix, int nPrefixLength, const void* pSuffix, int nSuffixLength,
                          int nTotalLength);
  // Sets prefix and suffix without starting a new exchange (for replies framed two ways).
  void SetPatternBytes(const void* pPrefix, int nPrefixLength, const void* pSuffix, int nSuffixLength);
  void ReadFromPort();
  bool IsResponseComplete();
  // The last occurrence of the sequence in the received data; its first byte becomes the frame start.
  bool FindLastOccurrence(const void* pBytes, int nLength);
  // Ends the exchange; the reply stays readable.
  void Reset();

  bool IsArmed() const { return m_bArmed; }
  bool IsComplete() const { return m_bComplete; }
  DWORD GetError() const { return m_dwError; }
  uint64_t GetElapsed() const { return m_nElapsed; }
  const BYTE* GetBuffer() const { return m_vecBuffer.data(); }
  size_t GetResponseLength() const { return m_nResponseLength; }

  // Set by the families that frame by a length field, and by the senders.
  int m_dwLengthOffset = 0;
  int m_dwLengthSize = 0;
  int m_dwHeaderLength = 0;
  int m_nExpectedState = -1;
  int m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  int m_nFrameStart = 0;
  int m_nFrameEnd = 0;
  int m_nMode = FRAME_BYTE_COUNT;

protected:
  void StartExchange();
  bool IsLengthFrameComplete(int nFrameStart);
  int LastOccurrence(const std::vector<BYTE>& vecSequence, int nLimit) const;  // -1: none
  int FirstOccurrence(const std::vector<BYTE>& vecSequence, int nFrom) const;  // -1: none
  bool MatchesPatternWindow(int nWindowStart) const;

  TLog* m_pOwner;
  bool m_bArmed = false;
  CSystem* m_pSystem;
  HANDLE m_hPort;
  std::vector<BYTE> m_vecStartMarker, m_vecEndMarker, m_vecPatternPrefix, m_vecPatternSuffix;
  int m_nStartMarkerLength = 0;  // also the byte count of mode 0 and the pattern length of modes 7 and 8
  std::vector<BYTE> m_vecBuffer;
  size_t m_nReceived = 0;
  bool m_bComplete = false;
  size_t m_nResponseLength = 0;
  uint64_t m_nElapsed = 0;
  uint64_t m_nStartTick = NOT_STARTED;
  DWORD m_dwError = 0;

  static constexpr uint64_t NOT_STARTED = ~0ull;
};

class CPortWriter {
public:
  CPortWriter(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Queues a request; a request already pending is a programming error.
  void Init(const void* pData, DWORD cbData);
  // One write pass over what is left of the request; false when a write failed.
  bool SendToPort();
  bool IsFinished(DWORD* pdwError);
  bool IsPending() const { return m_bPending; }
  DWORD GetWritten() const { return m_nWritten; }
  void Drop();

private:
  bool writePort(HANDLE hPort, const BYTE* pData, DWORD cbData, DWORD* pcbWritten);

  TLog* m_pOwner;
  bool m_bPending = false;
  CSystem* m_pSystem;
  HANDLE m_hPort;
  std::vector<BYTE> m_vecData;
  DWORD m_nWritten = 0;
  DWORD m_dwError = 0;
  bool m_bFinished = false;
};

// Results of SendRead, Send and Read.
enum ECommunicationResult : DWORD {
  COMM_IN_PROGRESS = 0,
  COMM_COMPLETE = 1,
  COMM_SEND_FAILED = 2,
  COMM_READ_FAILED = 3,
};

class CPortCommunicator {
public:
  CPortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pOwner);
  // Takes the family's reader, or makes the default one when none is given.
  CPortCommunicator(CSystem* pSystem, HANDLE hPort, DWORD dwUnused, CPortReader* pReader, TLog* pOwner);
  virtual ~CPortCommunicator() = default;
  CPortCommunicator(const CPortCommunicator&) = delete;
  CPortCommunicator& operator=(const CPortCommunicator&) = delete;

  // A new buffer the caller deletes, with the bytes of GetResponse.
  virtual CResizeableBuffer* GetResponseBuffer(bool bFramed);
  virtual std::string GetResponse(bool bFramed);
  // One step of an exchange: write what is left of the request, then one read pass.
  virtual DWORD SendRead();

  DWORD Send(DWORD* pcbWritten);
  DWORD Read();
  void Reset();
  // Drops the exchange under way, as Reset; answers whether its reply was still awaited.
  bool Abandon() {
    const bool bAwaited = m_pPortReader->IsArmed();
    Reset();
    return bAwaited;
  }
  // Replies that are ESC ACK ... or ESC NAK ..., each closed by its 3-byte terminator.
  void SetAckNakResponse(const BYTE (&abAckTerminator)[3], const BYTE (&abNakTerminator)[3]);

  CPortWriter& Writer() { return *m_pPortWriter; }
  CPortReader& Reader() { return *m_pPortReader; }
  // The port handler the exchange belongs to (null in tools and tests without one).
  TLog* Owner() const { return m_pOwner; }

private:
  void Log(const char* pszText);
  void LogValue(const char* pszName, int nValue);

  TLog* m_pOwner;
  std::unique_ptr<CPortWriter> m_pPortWriter;
  std::unique_ptr<CPortReader> m_pPortReader;
};
