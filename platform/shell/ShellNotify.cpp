/*
 * Discards its four arguments and returns without touching any state.
 */
#include "platform/shell/ShellNotify.h"

void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2)
{
    (void)eventId;
    (void)flags;
    (void)item1;
    (void)item2;
}
