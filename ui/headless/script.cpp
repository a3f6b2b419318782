/*
 * Turns the text of an environment variable into work for the headless screen. LoadScript splits
 * each line at its first blank into a command and an argument. Prompt answers and the deferral of
 * prompts reach the screen during loading, while input, closing, printing and answers to an open
 * prompt are queued with Later(), in the order of the lines. ParseKey resolves key names during
 * loading too, so a misspelt key throws before any step of the script has run.
 */
#include "ui/headless/script.hpp"

#include "ui/exceptions.hpp"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

namespace ui::headless {

namespace {

// Names must match exactly, case included. NativeKey::Letter has no entry; characters come in
// through `type`.
NativeKey ParseKey(const std::string& name) {
    static const std::pair<const char*, NativeKey> keys[] = {
        {"Tab", NativeKey::Tab},
        {"Enter", NativeKey::Enter},
        {"Escape", NativeKey::Escape},
        {"Space", NativeKey::Space},
        {"Left", NativeKey::Left},
        {"Up", NativeKey::Up},
        {"Right", NativeKey::Right},
        {"Down", NativeKey::Down},
        {"Backspace", NativeKey::Backspace},
        {"Delete", NativeKey::Delete},
        {"Home", NativeKey::Home},
        {"End", NativeKey::End},
        {"Undo", NativeKey::Undo},
        {"Redo", NativeKey::Redo},
    };
    for (const auto& [text, key] : keys) {
        if (name == text) {
            return key;
        }
    }
    throw Exception("Unknown key in script: " + name);
}

} // namespace

void LoadScript(Screen& screen) {
    const char* script = std::getenv("WORTSUCHE_HEADLESS_SCRIPT");
    if (script == nullptr) {
        return;
    }
    std::istringstream lines{std::string(script)};
    std::string line;
    while (std::getline(lines, line)) {
        // "type a b" gives the command "type" and the argument "a b". Without a blank, npos makes
        // substr take the whole line.
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument =
            space == std::string::npos ? std::string() : line.substr(space + 1);
        // Also skips a line that starts with a blank.
        if (command.empty()) {
            continue;
        }
        // Any argument but "continue" means Abort.
        if (command == "answer") {
            screen.AnswerPrompt(argument == "continue" ? PromptAnswer::Continue
                                                       : PromptAnswer::Abort);
        } else if (command == "defer-prompts") {
            screen.DeferPrompts(true);
        } else if (command == "answer-open") {
            // The steps run after this loop has ended, so they hold copies of their arguments.
            screen.Later([&screen, answer = argument == "continue" ? PromptAnswer::Continue
                                                                   : PromptAnswer::Abort] {
                screen.AnswerOpenPrompt(answer);
            });
        } else if (command == "type") {
            screen.Later([&screen, argument] { screen.Type(argument); });
        } else if (command == "paste") {
            screen.Later([&screen, argument] { screen.Paste(argument); });
        } else if (command == "key") {
            screen.Later([&screen, key = ParseKey(argument)] { screen.Press(key); });
        } else if (command == "shift-key") {
            screen.Later(
                [&screen, key = ParseKey(argument)] { screen.Press(key, {.shift = true}); });
        } else if (command == "click") {
            screen.Later([&screen, argument] { screen.Click(argument); });
        } else if (command == "close") {
            screen.Later([&screen] { screen.Close(); });
        } else if (command == "print") {
            screen.Later([&screen, argument] {
                // endl flushes, so a process reading the pipe gets the line at once.
                std::cout << argument << '=' << screen.Text(argument) << std::endl;
            });
        } else {
            throw Exception("Unknown command in script: " + command);
        }
    }
}

} // namespace ui::headless
