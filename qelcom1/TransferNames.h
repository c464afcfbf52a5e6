#pragma once

// Which transfer-file names are still in use.
//
// A transfer file is named from its event's two numbers without a separator, so two
// different events can share a name (collector 1 with sequence 23 and collector 12 with
// sequence 3 both give "123.tmp"). The plug-in's name search deletes a file of the name it
// wants; it must never delete the file of an event that is still queued, or that was
// handed to the viewer and not yet taken. The library therefore keeps, beside the queue,
// the events handed out and not yet taken, and answers whether a name belongs to any of
// them. The viewer says when it has taken (and deleted) a file.
//
// Handed-out events are remembered in a ring of fixed size; when a viewer never takes its
// files (it ended first), the oldest entries make room for new ones. Like the queue, the
// ring lives as long as the shared segment.

#include "qelcom1/QelCom1.h"

namespace qelcom1 {

// True while an event whose file is named `fileName` (the bare name, "123.tmp") is queued
// or handed to the viewer and not yet taken.
QELCOM1_API bool IsTransferNameInUse(const char* fileName);

// The viewer has read and deleted the transfer file of this event.
QELCOM1_API void ReleaseTransferName(SHORT collectorId, SHORT documentSequence);

// Called by the push under the queue mutex.
void NoteHandedOut(SHORT collectorId, SHORT documentSequence);
void ForgetHandedOut(SHORT collectorId, SHORT documentSequence);

} // namespace qelcom1
