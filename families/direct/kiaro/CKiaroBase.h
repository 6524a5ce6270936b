#pragma once
// Owns the loaded Kiaro status library: freed when the link that uses it goes.

#include <windows.h>

class CKiaroBase {
public:
  explicit CKiaroBase(HMODULE hModule) : m_hModule(hModule) {}
  virtual ~CKiaroBase();
  CKiaroBase(const CKiaroBase&) = delete;
  CKiaroBase& operator=(const CKiaroBase&) = delete;

protected:
  HMODULE m_hModule;
};
