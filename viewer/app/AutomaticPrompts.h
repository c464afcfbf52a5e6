#pragma once

// Answering the viewer's modal prompts without a person, for scripted runs and tests of
// the real program: when LUMORA_PROMPT_LOG names a file, every message box, dialog,
// sheet and menu that would wait for the user is written to that file as one JSON line
// ({"kind", "caption", "text", "flags", "resource", "answer"}) and answered at once.
//
// The answers: the numbers of LUMORA_PROMPT_ANSWERS ("6,7": Yes, then No), one per
// prompt in order; once they are used up, the safest answer (Cancel or No where the
// prompt has one, OK otherwise).
//
// Without LUMORA_PROMPT_LOG nothing is installed and the real dialogs show.

// Installs the answerer when the environment asks for it; true when it did.
bool InstallAutomaticPrompts();
