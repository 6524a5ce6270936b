/*
 * Carries each document to a network printer over a TCP connection of its own. StartDocPort
 * resolves the host and port split off in the constructor and connects, WritePort and ReadPort use
 * that socket, and EndDocPort or ClosePort closes it. The read time-out given to SetPortTimeOuts
 * is kept in the port and bounds how long a read waits. Winsock is started in the constructor and
 * cleaned up in the destructor.
 */
#include "TcpPortMonitor.h"

#include <ws2tcpip.h>

#include <stdexcept>

namespace {

struct TTcpPort : TLowerPort {
  SOCKET hSocket = INVALID_SOCKET;
  DWORD dwReadTimeoutMs = 0;
};

// The downcast relies on every port passed in having come from this monitor's OpenPort.
TTcpPort& Tcp(TLowerPort& port) { return static_cast<TTcpPort&>(port); }

// Resetting the handle makes a second Disconnect, such as EndDocPort followed by ClosePort, do
// nothing.
void Disconnect(TTcpPort& port) {
  if (port.hSocket != INVALID_SOCKET) closesocket(port.hSocket);
  port.hSocket = INVALID_SOCKET;
}

}  // namespace

CTcpPortMonitor::CTcpPortMonitor(std::string strAddress) {
  // Splits at the last colon, so "labels:9100" gives host "labels" and port "9100"; a string
  // without a colon throws.
  size_t nColon = strAddress.rfind(':');
  if (nColon == std::string::npos) throw std::invalid_argument("expected HOST:PORT, got " + strAddress);
  m_strHost = strAddress.substr(0, nColon);
  m_strPort = strAddress.substr(nColon + 1);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

CTcpPortMonitor::~CTcpPortMonitor() { WSACleanup(); }

TLowerPort* CTcpPortMonitor::OpenPort(LPCWSTR) { return new TTcpPort; }

BOOL CTcpPortMonitor::StartDocPort(TLowerPort& lowerPort, LPCWSTR, DWORD, DWORD, LPBYTE) {
  TTcpPort& port = Tcp(lowerPort);
  // Any connection left from an earlier document is closed first, so each document gets a fresh
  // one.
  Disconnect(port);
  addrinfo hints{};
  // Only IPv4 is requested, and only the first address returned is tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* pAddresses = nullptr;
  if (getaddrinfo(m_strHost.c_str(), m_strPort.c_str(), &hints, &pAddresses) != 0) {
    SetLastError(ERROR_BAD_NET_NAME);
    return FALSE;
  }
  SOCKET hSocket = socket(pAddresses->ai_family, pAddresses->ai_socktype, pAddresses->ai_protocol);
  bool bConnected = hSocket != INVALID_SOCKET &&
                    connect(hSocket, pAddresses->ai_addr, static_cast<int>(pAddresses->ai_addrlen)) == 0;
  freeaddrinfo(pAddresses);
  if (!bConnected) {
    if (hSocket != INVALID_SOCKET) closesocket(hSocket);
    SetLastError(ERROR_NOT_CONNECTED);
    return FALSE;
  }
  port.hSocket = hSocket;
  return TRUE;
}

BOOL CTcpPortMonitor::WritePort(TLowerPort& lowerPort, const BYTE* pData, DWORD cbData, LPDWORD pcbWritten) {
  TTcpPort& port = Tcp(lowerPort);
  *pcbWritten = 0;
  if (port.hSocket == INVALID_SOCKET) {
    SetLastError(ERROR_NOT_CONNECTED);
    return FALSE;
  }
  // send may take fewer bytes than it was given; the count it returns is reported so that the
  // caller writes the rest.
  int nSent = send(port.hSocket, reinterpret_cast<const char*>(pData), static_cast<int>(cbData), 0);
  if (nSent == SOCKET_ERROR) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  *pcbWritten = static_cast<DWORD>(nSent);
  return TRUE;
}

BOOL CTcpPortMonitor::ReadPort(TLowerPort& lowerPort, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  TTcpPort& port = Tcp(lowerPort);
  *pcbRead = 0;
  if (port.hSocket == INVALID_SOCKET) {
    SetLastError(ERROR_NOT_CONNECTED);
    return FALSE;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(port.hSocket, &readable);
  // Splits the millisecond time-out for select; for example, 2500 ms gives 2 s and 500000 µs, and
  // 0 polls without waiting.
  timeval timeout{static_cast<long>(port.dwReadTimeoutMs / 1000), static_cast<long>(port.dwReadTimeoutMs % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &timeout) <= 0) return TRUE;  // nothing arrived in time
  // When the printer has closed the connection, recv returns 0 and the read succeeds with zero
  // bytes.
  int nRead = recv(port.hSocket, reinterpret_cast<char*>(pBuffer), static_cast<int>(cbBuffer), 0);
  if (nRead == SOCKET_ERROR) {
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  *pcbRead = static_cast<DWORD>(nRead);
  return TRUE;
}

BOOL CTcpPortMonitor::EndDocPort(TLowerPort& port) {
  Disconnect(Tcp(port));
  return TRUE;
}

BOOL CTcpPortMonitor::SetPortTimeOuts(TLowerPort& port, const COMMTIMEOUTS& timeouts) {
  Tcp(port).dwReadTimeoutMs = timeouts.ReadTotalTimeoutConstant;
  return TRUE;
}

void CTcpPortMonitor::ClosePort(TLowerPort& port) { Disconnect(Tcp(port)); }
