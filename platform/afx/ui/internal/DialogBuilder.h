#pragma once

// Makes the controls of a dialog template inside a dialog window: one framework control
// object per item (by its class name), at the pixels its dialog units give, in template
// order (which is also the tab order). A label's mnemonic leads to the control after it.

#include "platform/afx/ui/DialogTemplate.h"
#include "platform/afx/ui/DialogUnits.h"

class CWnd;

namespace lumora::afx {

// The control object of a template class name (a plain window for unknown names).
CWnd* makeControlObject(const std::string& className);

bool buildDialogControls(
    CWnd* dialog, const DialogResource& resource, const DialogBaseUnits& units);

} // namespace lumora::afx
