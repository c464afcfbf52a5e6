#pragma once

// The file extension of a format code of the imaging component: "JPG" (1), "PNG" (2),
// "TIF" (3), "BMP" (6), "GIF" (11). Every other code, 10 included (written as BMP, but it
// names no file type of its own), gets "tmp" and the result false. The image intake names
// a stored picture's type with it, and Save As the file it writes.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"

bool FormatExtension(LONG format, CString& text);
