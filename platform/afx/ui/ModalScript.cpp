/*
 * Answers modal prompts from a first-in, first-out queue of expectations. Constructing a
 * ModalScript installs its answer method as the process-wide answerer, so each prompt that reaches
 * it is logged, compared with the front expectation, and then either answered or refused. A
 * refusal is noted as a failure, which done and report later show.
 */
#include "platform/afx/ui/ModalScript.h"

#include "platform/afx/ui/MessageBox.h"

#include <sstream>

namespace lumora::afx {

namespace {

bool mentions(const ModalPrompt& prompt, const std::string& part)
{
    return part.empty() || prompt.text.find(part) != std::string::npos
        || prompt.caption.find(part) != std::string::npos;
}

std::string describe(const ModalPrompt& prompt)
{
    std::string text = modalKindName(prompt.kind);
    if (!prompt.caption.empty())
        text += " \"" + prompt.caption + "\"";
    if (!prompt.text.empty())
        text += ": \"" + prompt.text + "\"";
    if (prompt.resourceId != 0)
        text += " (resource " + std::to_string(prompt.resourceId) + ")";
    if (prompt.round > 0)
        text += " asked again (round " + std::to_string(prompt.round) + ")";
    return text;
}

} // namespace

int safestAnswer(const ModalPrompt& prompt)
{
    switch (prompt.kind) {
    case ModalKind::MessageBox:
        // The mask strips icon and default-button bits: MB_YESNO with MB_ICONQUESTION is 0x24,
        // masks to 4 and gives IDNO.
        switch (prompt.flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
        }
    case ModalKind::PopupMenu:
        return 0;
    default:
        return IDCANCEL;
    }
}

// The installed answerer captures this, so the object must stay in place. Scripts that overlap
// must end in reverse order, or an ended one could be put back as the answerer.
ModalScript::ModalScript()
    : m_previous(setModalAnswerer([this](ModalPrompt& prompt) { return answer(prompt); }))
{ }

ModalScript::~ModalScript()
{
    setModalAnswerer(std::move(m_previous));
}

ModalScript& ModalScript::expect(ModalKind kind, std::string textPart, int answer, std::string path)
{
    m_expected.push_back({ kind, std::move(textPart), answer, std::move(path), {} });
    return *this;
}

ModalScript& ModalScript::expectWith(ModalKind kind, ModalAnswerer handler)
{
    // The empty text part matches any prompt of this kind.
    m_expected.push_back({ kind, {}, 0, {}, std::move(handler) });
    return *this;
}

bool ModalScript::done() const
{
    return m_expected.empty() && m_failures.empty();
}

std::string ModalScript::report() const
{
    std::ostringstream out;
    out << "seen:";
    for (const ModalPrompt& prompt : m_seen)
        out << "\n  " << describe(prompt);
    for (const Expectation& waiting : m_expected)
        out << "\nstill expected: " << modalKindName(waiting.kind) << " with \"" << waiting.textPart
            << "\"";
    for (const std::string& failure : m_failures)
        out << "\nfailure: " << failure;
    return out.str();
}

int ModalScript::answer(ModalPrompt& prompt)
{
    ModalPrompt record = prompt;
    // The log outlives the window, so the pointer is dropped. The copy is taken before answering,
    // so a path chosen by the answer does not appear in it.
    record.window = nullptr;
    m_seen.push_back(record);
    if (m_expected.empty())
        return refuse(prompt, "unexpected " + describe(prompt));
    Expectation next = m_expected.front();
    // A mismatch leaves the expectation at the front, where a later prompt can still meet it; done
    // stays false all the same because of the recorded failure.
    if (next.kind != prompt.kind || !mentions(prompt, next.textPart))
        return refuse(prompt,
            "expected " + std::string(modalKindName(next.kind)) + " with \"" + next.textPart
                + "\", got " + describe(prompt));
    // Removed before the handler runs, because a handler that opens another modal interaction
    // re-enters this method and must find the next expectation in front.
    m_expected.pop_front();
    if (next.handler)
        return next.handler(prompt);
    if (!next.path.empty())
        prompt.path = next.path;
    return next.answer;
}

int ModalScript::refuse(ModalPrompt& prompt, const std::string& why)
{
    m_failures.push_back(why);
    return safestAnswer(prompt);
}

} // namespace lumora::afx
