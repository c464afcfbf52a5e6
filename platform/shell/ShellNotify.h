#pragma once

// SHChangeNotify: how the system tells the desktop that file associations or files
// changed. Here it does nothing, and says so: file associations of this system live in
// its own registry (they concern no other program of the desktop), and the desktop's
// file managers watch the file system themselves.

#include "platform/kernel/WinTypes.h"

constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
constexpr UINT SHCNF_IDLIST = 0x0000;
constexpr UINT SHCNF_PATH = 0x0001;

// Does nothing; any arguments are accepted.
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);
