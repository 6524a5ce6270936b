/*
 * Listens on loopback at a port the system chooses and serves it from one thread. Each connection
 * is read to its end with its bytes appended under the mutex, and then the closed-connection count
 * is raised and the waiters are woken.
 */
#include "LoopbackPrinter.h"

#include <chrono>
#include <stdexcept>

CLoopbackPrinter::CLoopbackPrinter() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  m_hListener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int cbAddress = sizeof(address);
  // The port stays 0 in the address, so bind picks a free port and getsockname reads it back.
  if (m_hListener == INVALID_SOCKET || bind(m_hListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ||
      listen(m_hListener, 4) || getsockname(m_hListener, reinterpret_cast<sockaddr*>(&address), &cbAddress))
    throw std::runtime_error("cannot listen on the loopback interface");
  m_usPort = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

CLoopbackPrinter::~CLoopbackPrinter() {
  closesocket(m_hListener);  // ends accept() in Serve
  m_thread.join();
  WSACleanup();
}

std::string CLoopbackPrinter::Address() const { return "127.0.0.1:" + std::to_string(m_usPort); }

std::string CLoopbackPrinter::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strReceived;
}

bool CLoopbackPrinter::WaitForClosedConnections(int nConnections, DWORD dwTimeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Counts closings from the start, including ones before the call; answers false on timeout.
  return m_cvClosed.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                             [&] { return m_nClosedConnections >= nConnections; });
}

void CLoopbackPrinter::Serve() {
  for (;;) {
    SOCKET hClient = accept(m_hListener, nullptr, nullptr);
    if (hClient == INVALID_SOCKET) return;
    char achBuffer[65536];
    // recv gives 0 when the sender closes and less on error; both end the connection, and the next
    // one waits in the backlog.
    for (int nRead; (nRead = recv(hClient, achBuffer, sizeof(achBuffer), 0)) > 0;) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_strReceived.append(achBuffer, nRead);
    }
    closesocket(hClient);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nClosedConnections;
    m_cvClosed.notify_all();
  }
}
