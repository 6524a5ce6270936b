#pragma once
// A network printer on the loopback interface: it accepts connections one after another on a port
// of its own and keeps every byte it receives.

#include <winsock2.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CLoopbackPrinter {
public:
  CLoopbackPrinter();  // listens on 127.0.0.1 at a free port
  ~CLoopbackPrinter();

  std::string Address() const;  // "127.0.0.1:PORT"
  std::string Received() const;
  // Waits until nConnections connections have been closed by the sender: then everything it sent
  // has arrived (the network delivers the last bytes after the sender is done).
  bool WaitForClosedConnections(int nConnections, DWORD dwTimeoutMs) const;

private:
  void Serve();

  SOCKET m_hListener = INVALID_SOCKET;
  unsigned short m_usPort = 0;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cvClosed;
  std::string m_strReceived;
  int m_nClosedConnections = 0;
  std::thread m_thread;
};
