#pragma once

// A long binary field value: a movable memory block (platform/afx/core/GlobalMemory.h)
// and the number of bytes of it that hold the value. The block may be larger than the
// value; m_dwDataLength says how much of it counts.
//
// The object owns its block and frees it when destroyed. A recordset that reads a long
// binary field resizes the block to the field's length and keeps the handle when it can,
// so a handle once given stays valid; an address from GlobalLock is only good until the
// next move of the recordset.

#include "platform/afx/core/GlobalMemory.h"
#include "platform/kernel/WinTypes.h"

class CLongBinary {
public:
    CLongBinary() = default;
    ~CLongBinary();
    CLongBinary(const CLongBinary&) = delete;
    CLongBinary& operator=(const CLongBinary&) = delete;

    HGLOBAL m_hData = nullptr;
    DWORD m_dwDataLength = 0;
};
