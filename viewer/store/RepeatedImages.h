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
// The deletions are one transaction of the default workspace (CDaoWorkspace.h), made
// durable by one commit at the end, or at a cancel. Until then other processes see none
// of them, and a kill leaves every record in place. An error that makes the engine roll
// the transaction back, or a failed commit, deletes nothing and is reported; a single
// record that cannot be deleted stays, and the others are deleted.
//
// Main thread, before the image recordset is opened.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

class CompactProgress;

// An error when the database's summary cannot be read, or the deletions cannot be
// committed; nothing is deleted then.
lumora::Status DeleteRepeatedImages(CompactProgress& dialog);

// Whether the `count` bytes at p and q are equal; true without comparing when count <= 0
// or Cancel was requested (the answer then has no effect).
bool SameBytes(const BYTE* p, const BYTE* q, LONG count, const CompactProgress& dialog);
