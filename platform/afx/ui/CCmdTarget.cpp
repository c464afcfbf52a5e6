/*
 * Finds handlers in chained message maps and runs them through each entry's cracker. A lookup
 * starts at the map that the virtual GetMessageMap returns and climbs through `base` until a map
 * has none. OnCmdMsg walks the chain itself, because a command handler may decline and pass the
 * command on; the two Dispatch methods settle for the first match from findMessageEntry. The
 * wait-cursor methods only forward to shared functions.
 */
#include "platform/afx/ui/CCmdTarget.h"

#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/WaitCursor.h"

namespace lumora::afx {

namespace {

bool matches(const MessageMapEntry& entry, UINT message, UINT code, UINT id)
{
    return entry.message == message && entry.code == code && id >= entry.firstId
        && id <= entry.lastId;
}

} // namespace

// An entry with a null cracker ends each table; without it the loop would read past the array.
// `owner` is written only on a match, so after a miss it still holds what the caller put there.
const MessageMapEntry* findMessageEntry(
    const MessageMap* map, UINT message, UINT code, UINT id, const MessageMap** owner)
{
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry && entry->cracker; ++entry) {
            if (matches(*entry, message, code, id)) {
                if (owner)
                    *owner = map;
                return entry;
            }
        }
    }
    return nullptr;
}

} // namespace lumora::afx

using lumora::afx::MessageCall;
using lumora::afx::MessageMap;
using lumora::afx::MessageMapEntry;

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // The root of every chain that reaches it: the null base stops the climb, and the single entry
    // is just the terminator.
    static const MessageMapEntry entries[] = { { 0, 0, 0, 0, nullptr } };
    static const MessageMap map = { nullptr, entries };
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    const UINT wantedCode = static_cast<UINT>(code);
    // Walk every matching entry, not just the first: an _EX command handler or an update
    // handler that continues routing lets the next one (of a base class) answer too.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->cracker; ++entry) {
            if (entry->message != WM_COMMAND || entry->code != wantedCode || id < entry->firstId
                || id > entry->lastId)
                continue;
            // A query stops at the first matching entry without running it, so even an entry that
            // might decline the command counts as a handler.
            if (handlerInfo) {
                handlerInfo->pTarget = this;
                handlerInfo->entry = entry;
                return TRUE;
            }
            // The id goes in the low 16 bits and the code in the high 16: id 100 with code 1 gives
            // 0x10064. The id is also passed on its own, unpacked.
            MessageCall call { WM_COMMAND, MAKEWPARAM(static_cast<int>(id), code), 0, id, extra };
            auto* update = code == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(extra) : nullptr;
            if (update)
                update->m_bContinueRouting = FALSE;
            const LRESULT answer = entry->cracker(this, call);
            if (update && update->m_bContinueRouting)
                return FALSE;
            // Only an entry marked `continues` can decline, by answering 0; any other entry ends
            // the walk whatever it returns.
            if (entry->continues && answer == 0)
                continue;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Window messages are looked up with code 0 and id 0, so their entries must have code 0 and an
    // id range that includes 0.
    const MessageMapEntry* entry = lumora::afx::findMessageEntry(GetMessageMap(), message, 0, 0);
    if (!entry)
        return FALSE;
    MessageCall call { message, wParam, lParam, 0, nullptr, result };
    const LRESULT answer = entry->cracker(this, call);
    if (result)
        *result = answer;
    return TRUE;
}

BOOL CCmdTarget::DispatchCodedMessage(
    UINT message, UINT code, UINT id, void* extra, LPARAM lParam, LRESULT* result)
{
    const MessageMapEntry* entry
        = lumora::afx::findMessageEntry(GetMessageMap(), message, code, id);
    if (!entry)
        return FALSE;
    MessageCall call { message, MAKEWPARAM(static_cast<int>(id), static_cast<int>(code)), lParam,
        id, extra, result };
    const LRESULT answer = entry->cracker(this, call);
    // Notification handlers write their answer through `result` themselves.
    if (result && message == WM_COMMAND + WM_REFLECT_BASE)
        *result = answer;
    return TRUE;
}

void CCmdTarget::BeginWaitCursor()
{
    lumora::afx::beginWaitCursor();
}

void CCmdTarget::EndWaitCursor()
{
    lumora::afx::endWaitCursor();
}

void CCmdTarget::RestoreWaitCursor()
{
    lumora::afx::restoreWaitCursor();
}
