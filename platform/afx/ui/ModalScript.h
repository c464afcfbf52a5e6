#pragma once

// A scripted answerer for the modal seam: a queue of expected interactions, each with its
// answer, checked in order. Tests and scripted runs install one so that every message
// box, dialog, sheet or menu is answered without a person:
//
//   lumora::afx::ModalScript script;
//   script.expect(ModalKind::MessageBox, "Are you sure", IDNO);
//   ... drive the code ...
//   EXPECT_TRUE(script.done()) << script.report();
//
// A dialog or sheet still running after its answer is asked again (a later round); it is
// matched against the next expectation like any other interaction.
//
// An interaction that is not the next expected one (another kind, or a text that does not
// contain the expected part) is recorded as a failure and answered with the safest
// choice: Cancel or No where the box has one, OK otherwise; dialogs and sheets Cancel;
// menus no choice; file and folder dialogs Cancel.
//
// The script installs itself on construction and puts the previous answerer back when it
// ends. Every prompt seen is kept (without its window pointer) for later checks.

#include "platform/afx/ui/ModalSeam.h"

#include <deque>
#include <string>
#include <vector>

namespace lumora::afx {

class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Expects an interaction of `kind` whose text or caption contains `textPart` (any,
    // when empty) and answers it with `answer`; for file and folder dialogs `path` is the
    // chosen path.
    ModalScript& expect(ModalKind kind, std::string textPart, int answer, std::string path = {});
    // Expects an interaction of `kind` and lets `handler` answer it (drive a live dialog,
    // pick a menu item by text, ...).
    ModalScript& expectWith(ModalKind kind, ModalAnswerer handler);

    // Every expectation was met and nothing unexpected came.
    bool done() const;
    // A readable account of what was expected, what came and what failed.
    std::string report() const;
    const std::vector<ModalPrompt>& seen() const { return m_seen; }
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    struct Expectation {
        ModalKind kind;
        std::string textPart;
        int answer = 0;
        std::string path;
        ModalAnswerer handler;
    };

    int answer(ModalPrompt& prompt);
    int refuse(ModalPrompt& prompt, const std::string& why);

    std::deque<Expectation> m_expected;
    std::vector<ModalPrompt> m_seen;
    std::vector<std::string> m_failures;
    ModalAnswerer m_previous;
};

// The safe answer to an interaction nobody expected (see above).
int safestAnswer(const ModalPrompt& prompt);

} // namespace lumora::afx
