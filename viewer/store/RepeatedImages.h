#pragma once

// Deleting repeated pictures: of every set of records with the same six key numbers
// (width, height, bpp, format, totalPage, size) and the same stored bytes, the first in
// table order stays and every later one is deleted. Stored bytes are equal exactly when
// the picture files are (ScrambleHead.h).
//
// The dialog shows "Delete Repeated Images" and can be cancelled at every step; a cancel
// before the deletions start deletes nothing, one during them keeps what was deleted.
// The keys are collected into StoreContext::imageKeys.
//
// Main thread, before the image recordset is opened.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

class CompactProgress;

// An error when the database's summary cannot be read; nothing is deleted then.
lumora::Status DeleteRepeatedImages(CompactProgress& dialog);

// Whether the `count` bytes at p and q are equal; true without comparing when count <= 0
// or Cancel was requested (the answer then has no effect).
bool SameBytes(const BYTE* p, const BYTE* q, LONG count, const CompactProgress& dialog);
