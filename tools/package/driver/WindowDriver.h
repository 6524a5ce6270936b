#pragma once
// Answers the dialog boxes of another process as a user would: message boxes and the shell's
// folder browser. A thread watches the process's top-level dialog windows (but not the runtime's
// pages, which carry the property "ZKCorePage"), records each box's caption, text and buttons,
// optionally saves its picture, and presses the button of the next queued answer, or the box's
// default button when no answer is left.

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TBoxAnswer {
  int nButton = IDOK;
  // The file name (without ".png") of the box's picture; empty for none.
  std::wstring strPicture;
  // Done after the box is seen and before its button is pressed (what a user would do meanwhile).
  std::function<void()> beforePress;
};

struct TSeenBox {
  std::wstring strCaption;
  std::wstring strText;
  std::vector<int> vecButtons;  // control ids of the visible buttons, in creation order
  int nDefaultButton = 0;
  int nPressed = 0;
};

class CWindowDriver {
public:
  // Answers the boxes of the process with this id.
  CWindowDriver(DWORD dwProcessId, std::vector<TBoxAnswer> vecAnswers, std::wstring strPictureFolder);
  // Answers the boxes of every process started from a program file of this name ("name.exe").
  CWindowDriver(const std::wstring& strProgramName, std::vector<TBoxAnswer> vecAnswers);
  ~CWindowDriver();
  CWindowDriver(const CWindowDriver&) = delete;
  CWindowDriver& operator=(const CWindowDriver&) = delete;

  // The boxes seen so far, in order.
  std::vector<TSeenBox> Seen();
  // Stops watching and returns the boxes seen, in order.
  std::vector<TSeenBox> Stop();

private:
  void Watch();
  HWND FindNewBox();
  void Answer(HWND hBox);

  std::function<bool(DWORD dwProcessId)> m_isWatched;
  std::vector<TBoxAnswer> m_vecAnswers;
  size_t m_nNextAnswer = 0;
  std::wstring m_strPictureFolder;
  std::vector<HWND> m_vecAnswered;
  std::vector<TSeenBox> m_vecSeen;
  std::mutex m_mutex;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};
