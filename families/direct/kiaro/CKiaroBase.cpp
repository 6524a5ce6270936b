/*
 * Frees the owned status library on destruction, if one was given.
 */
#include "CKiaroBase.h"

CKiaroBase::~CKiaroBase() {
  if (m_hModule) FreeLibrary(m_hModule);
}
