#pragma once

// An object that takes commands: the base of windows, documents and the application.
// It owns a message map (MessageMap.h) and answers OnCmdMsg: "do you handle command id
// with this code?" — running the handler, or for CN_UPDATE_COMMAND_UI the update handler
// with the CCmdUI passed in `extra`. Routing classes (frames, views, documents) override
// OnCmdMsg to offer the command to other targets as well.
//
// Wait cursor: BeginWaitCursor shows the busy cursor over the whole application until the
// matching EndWaitCursor; calls nest.

#include "platform/afx/ui/CObject.h"
#include "platform/afx/ui/MessageMap.h"

// Filled by OnCmdMsg when asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    const lumora::afx::MessageMapEntry* entry = nullptr;
};

class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // `code` is CN_COMMAND, CN_UPDATE_COMMAND_UI or a control notification code. With
    // `handlerInfo` the handler is only looked for, not run. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const lumora::afx::MessageMap* GetThisMessageMap();
    virtual const lumora::afx::MessageMap* GetMessageMap() const;

    // Runs the first entry of this object's map for a window message; TRUE when one was
    // found, with its answer in `result`.
    BOOL DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The same for an entry with a code and id (reflected notifications, WM_NOTIFY).
    BOOL DispatchCodedMessage(
        UINT message, UINT code, UINT id, void* extra, LPARAM lParam, LRESULT* result);
};
