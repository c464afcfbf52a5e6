/*
 * Returns a long binary value's memory block when its holder is destroyed.
 */
#include "platform/dao/CLongBinary.h"

CLongBinary::~CLongBinary()
{
    if (m_hData)
        GlobalFree(m_hData);
}
