/*
 * Answers modal prompts from a prepared list and logs them, when the environment names a log file.
 * The installer reads both variables once and registers an answerer; each prompt then takes the
 * next number from the queue, or the safest answer when the queue is empty, and is logged together
 * with that answer.
 */
#include "viewer/app/AutomaticPrompts.h"

#include "platform/afx/ui/ModalScript.h"
#include "platform/afx/ui/ModalSeam.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using lumora::afx::ModalPrompt;

struct PromptAnswers {
    std::string logPath;
    std::deque<int> answers;

    int answer(ModalPrompt& prompt)
    {
        int chosen = lumora::afx::safestAnswer(prompt);
        if (!answers.empty()) {
            chosen = answers.front();
            answers.pop_front();
        }
        record(prompt, chosen);
        return chosen;
    }

    void record(const ModalPrompt& prompt, int chosen) const
    {
        const nlohmann::json line {
            { "kind", lumora::afx::modalKindName(prompt.kind) },
            { "caption", prompt.caption },
            { "text", prompt.text },
            { "flags", prompt.flags },
            { "resource", prompt.resourceId },
            { "answer", chosen },
        };
        // One line at a time, flushed, so that a reader sees whole lines while we run.
        std::ofstream log(logPath, std::ios::app);
        // Invalid UTF-8 in a caption or text is replaced; the default handling in dump would
        // throw.
        log << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
};

std::deque<int> parseAnswers(const char* text)
{
    std::deque<int> answers;
    std::istringstream list { text ? std::string(text) : std::string() };
    for (std::string item; std::getline(list, item, ',');) {
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        // strtol leaves end at the start when it finds no number, so such items are skipped:
        // "6,,x,7" gives 6 and 7.
        if (end != item.c_str())
            answers.push_back(static_cast<int>(value));
    }
    return answers;
}

} // namespace

bool InstallAutomaticPrompts()
{
    const char* logPath = std::getenv("LUMORA_PROMPT_LOG");
    if (!logPath || !*logPath)
        return false;
    auto state = std::make_shared<PromptAnswers>();
    state->logPath = logPath;
    state->answers = parseAnswers(std::getenv("LUMORA_PROMPT_ANSWERS"));
    // The lambda shares ownership of the state, so the queue outlives this function and keeps its
    // place between prompts.
    lumora::afx::setModalAnswerer([state](ModalPrompt& prompt) { return state->answer(prompt); });
    return true;
}
