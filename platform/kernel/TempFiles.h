#pragma once

// The user's temporary folder and temporary file names.
//
// The temporary folder is the private runtime folder of UserPaths.h: owned by the user,
// mode 0700, not a symbolic link. GetTempPath refuses (returns 0) rather than hand out a
// folder that someone else could plant files in.

#include "platform/kernel/WinTypes.h"

// Writes the temporary folder with its trailing '/' and returns its length. When
// `bufferLength` is too small (or `buffer` is null), writes nothing and returns the size
// needed, terminating NUL included. 0 with the last error set when the folder is refused.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);

// Forms `folder` + '/' (unless it ends with one) + the first three characters of `prefix`
// (fewer when it is shorter) + the low 16 bits of the unique number in lower-case
// hexadecimal without leading zeros + ".TMP", into `nameOut` (MAX_PATH bytes).
// unique != 0: the name is given whatever exists; nothing is created; returns `unique`.
// unique == 0: picks a number for which no file exists and creates that file, empty
// (mode 0600), in one step; returns the number. 0 with the last error on failure
// (ERROR_BUFFER_OVERFLOW when the name would not fit, ERROR_FILE_EXISTS when every
// number is taken).
UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR nameOut);
