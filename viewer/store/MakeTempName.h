#pragma once

// Names for the temporary picture files through which stored pictures reach the image
// object: "QEL/" under the user's private temporary folder (the folder of the transfer
// files and downloads), the first three characters of the decimal text of
// (tempNameCounter + 3201) mod 1000, the counter's low 16 bits in hexadecimal, ".TMP".
// The intake's downloads use the same counter with the offset 4589, so the two never
// hand out the same name while the counter moves on.
//
// The folder is created when missing; the file is not created. `path` is left empty
// when the temporary folder is refused (see platform/kernel/TempFiles.h).

#include "platform/afx/core/CString.h"

void MakeTempName(CString& path);
