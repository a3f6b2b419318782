// The table's steps on the Windows program: keys as virtual keys by SendInput, clicks at the
// controls' window rectangles, the clipboard by the clipboard API, and what the controls
// show read back with WM_GETTEXT, EM_GETSEL, the GUI thread's focus and the button's style.
#include "vocabulary.hpp"

#include "check.hpp"
#include "driver.hpp"
#include "utf.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

namespace {

using nlohmann::json;

// The table's key names as virtual keys; a letter is its own.
const std::map<std::string, WORD, std::less<>> kKeys{
    {"Tab", VK_TAB},       {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Backspace", VK_BACK},
    {"Delete", VK_DELETE}, {"Home", VK_HOME},    {"End", VK_END},       {"Left", VK_LEFT},
    {"Right", VK_RIGHT},   {"Up", VK_UP},        {"Down", VK_DOWN},     {"Space", VK_SPACE},
    {"F4", VK_F4}};
// Kept apart from kKeys so that a modifier can only stand before a plus sign: "Shift" as the last
// or sole part of a press, or as the key of a hold, fails as an unknown key.
const std::map<std::string, WORD, std::less<>> kModifiers{
    {"Shift", VK_SHIFT}, {"Ctrl", VK_CONTROL}, {"Alt", VK_MENU}};

// A step the driver cannot read: the case fails with it.
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names in kKeys win, then a single capital letter. Lower-case letters, digits and the empty
// string throw StepError.
WORD key_of(const std::string& name) {
    if (const auto it = kKeys.find(name); it != kKeys.end()) {
        return it->second;
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // Windows gives the letter keys the codes of their ASCII capitals, so 'A' is already
        // virtual key 0x41.
        return static_cast<WORD>(name[0]);
    }
    throw StepError("no key " + describe(name));
}

// One parsed key press: the modifiers in the order they were written, possibly none, and the key
// they apply to.
struct Chord {
    std::vector<WORD> modifiers;
    WORD key = 0;
};

// "Shift+Tab": the modifiers, then the key.
Chord chord_of(const std::string& spec) {
    Chord c;
    size_t from = 0;
    // Each plus sign ends one modifier and what follows the last is the key. In "Ctrl+Shift+Tab"
    // the signs are at 4 and 10, so from goes 0, 5, 11 and the key is "Tab".
    for (size_t plus = spec.find('+'); plus != std::string::npos; plus = spec.find('+', from)) {
        const std::string m = spec.substr(from, plus - from);
        const auto it = kModifiers.find(m);
        if (it == kModifiers.end()) {
            throw StepError("no modifier " + describe(m) + " in " + describe(spec));
        }
        c.modifiers.push_back(it->second);
        from = plus + 1;
    }
    // With no plus sign, from is still 0 and the whole text is the key. After a trailing plus sign
    // the rest is empty, which key_of refuses.
    c.key = key_of(spec.substr(from));
    return c;
}

void press_chord(const std::string& spec) {
    const Chord c = chord_of(spec);
    if (c.modifiers.empty()) {
        press(c.key);
    } else {
        chord(c.modifiers, c.key);
    }
}

// A text of the table: a string, or a generated one ({"mixed_utf8_bytes": N}).
std::wstring text_of_value(const json& v) {
    if (v.is_string()) {
        return from_utf8(v.get<std::string>());
    }
    // The object must hold this one key and nothing else, so a misspelt or extra key is reported.
    // A negative or fractional size is not an unsigned number and is refused too.
    if (v.is_object() && v.size() == 1 && v.contains("mixed_utf8_bytes") &&
        v.at("mixed_utf8_bytes").is_number_unsigned()) {
        return mixed_text_of_utf8_size(v.at("mixed_utf8_bytes").get<size_t>());
    }
    throw StepError("no text: " + v.dump());
}

// Throws on the first key of the step that is not in the list, so that a typing error in the table
// fails the case instead of being silently ignored. It names the step by its first key, which
// exists whenever the loop runs.
void known_keys(const json& step, std::initializer_list<std::string_view> keys) {
    for (const auto& item : step.items()) {
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
            throw StepError("step " + step.begin().key() + ": unknown key " + item.key());
        }
    }
}

// The reference points into the given JSON value, so it lives only as long as that value. A
// missing key throws a JSON exception from at(), which run_scenario reports just as it does a
// StepError.
const std::string& string_at(const json& o, const char* key) {
    const json& v = o.at(key);
    if (!v.is_string()) {
        throw StepError(std::string("\"") + key + "\" must be a string: " + o.dump());
    }
    return v.get_ref<const std::string&>();
}

// Hands the polling to check_eventually and ends the case when the value never comes, because
// later steps build on the state awaited here. File and line are those of this helper, whoever
// calls, so the what text has to tell which expectation it was.
template <class G, class E>
void require_eventually(G&& get, const E& want, const std::string& what, int timeout_ms) {
    if (!check_eventually(std::forward<G>(get), want, what.c_str(), __FILE__, __LINE__,
                          timeout_ms)) {
        throw CaseAbort{};
    }
}

// One scenario's run on the window: the edit of a scenario run for each edit, and the keys
// it holds, let go when it ends.
class Run {
public:
    Run(App& app, std::optional<Ctl> edit) : app_(app), edit_(edit) {}
    // A copy would let go of the same held keys a second time when it is destroyed.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Runs on a thrown step as well as on a normal end, so a key put down by a hold step without
    // its release does not stay down for what follows.
    ~Run() {
        for (WORD vk : held_) {
            key_up(vk);
        }
    }

    // Also the way back in for do, repeat and for_edit, whose nested lists run on the same object
    // and so share the edit and the held keys.
    void steps(const json& list) {
        if (!list.is_array()) {
            throw StepError("steps must be a list: " + list.dump());
        }
        for (const json& s : list) {
            step(s);
        }
    }

private:
    Ctl ctl(const std::string& name) const {
        // These names are offsets in tab order from the edit of the current run, so one scenario
        // can be written once for all edits. They have no meaning without such an edit.
        const std::map<std::string, int, std::less<>> relative{
            {"$edit", 0}, {"$next", 1}, {"$previous", -1}};
        if (const auto it = relative.find(name); it != relative.end()) {
            if (!edit_) {
                throw StepError(name + " outside a scenario run for each edit");
            }
            return next_in_tab_order(*edit_, it->second);
        }
        const auto it = std::find(kCtlNames.begin(), kCtlNames.end(), name);
        if (it == kCtlNames.end()) {
            throw StepError("no control " + describe(name));
        }
        // The position in kCtlNames is taken as the enum value, so the names must stay in the
        // order of Ctl.
        return static_cast<Ctl>(it - kCtlNames.begin());
    }

    void step(const json& s) {
        if (!s.is_object() || s.empty()) {
            throw StepError("a step must be an object: " + s.dump());
        }
        // The JSON library keeps object keys sorted, not in file order, so the word of a step must
        // sort before its other keys: "press" before "times" and "until_focus", "repeat" before
        // "steps". A new step or option has to keep to this, or the option is taken for the word.
        const std::string& word = s.begin().key();
        if (word == "type") {
            known_keys(s, {"type"});
            type_text(text_of_value(s.at("type")));
        } else if (word == "press") {
            press_step(s);
        } else if (word == "hold") {
            known_keys(s, {"hold"});
            const WORD vk = key_of(string_at(s, "hold"));
            key_down(vk);
            // Noted so that the destructor can let go of it if no release step does.
            held_.push_back(vk);
        } else if (word == "release") {
            known_keys(s, {"release"});
            const WORD vk = key_of(string_at(s, "release"));
            key_up(vk);
            // Removes every entry for the key, so the destructor does not send another key-up for
            // it.
            held_.erase(std::remove(held_.begin(), held_.end(), vk), held_.end());
        } else if (word == "click") {
            known_keys(s, {"click"});
            click_on(app_, ctl(string_at(s, "click")));
        } else if (word == "paste") {
            known_keys(s, {"paste"});
            // The clipboard has to hold the text before Ctrl+V goes out, and the paste lands in
            // whichever control has the focus.
            REQUIRE(set_clipboard_text(text_of_value(s.at("paste"))));
            chord({VK_CONTROL}, 'V');
        } else if (word == "do") {
            known_keys(s, {"do"});
            const std::string& routine = string_at(s, "do");
            if (!table().routines.contains(routine)) {
                throw StepError("no routine " + describe(routine));
            }
            steps(table().routines.at(routine));
        } else if (word == "repeat") {
            known_keys(s, {"repeat", "steps"});
            for (int i = 0; i < s.at("repeat").get<int>(); ++i) {
                steps(s.at("steps"));
            }
        } else if (word == "for_edit") {
            known_keys(s, {"for_edit"});
            if (!edit_) {
                throw StepError("for_edit outside a scenario run for each edit");
            }
            const json& lists = s.at("for_edit");
            // An edit with no list of its own is passed over without an error.
            if (lists.contains(name(*edit_))) {
                steps(lists.at(name(*edit_)));
            }
        } else if (word == "expect") {
            known_keys(s, {"expect"});
            expect(s.at("expect"));
        } else {
            throw StepError("no step " + describe(word));
        }
    }

    void press_step(const json& s) {
        known_keys(s, {"press", "times", "until_focus"});
        const std::string& spec = string_at(s, "press");
        if (!s.contains("until_focus")) {
            // Without "times" the key is pressed once; zero presses nothing.
            const int times = s.value("times", 1);
            for (int i = 0; i < times; ++i) {
                press_chord(spec);
            }
            return;
        }
        const std::string target = name(ctl(string_at(s, "until_focus")));
        // Allows at most one press per place in the tab order, enough for a full round. If the
        // target has the focus already, nothing is pressed.
        for (size_t i = 0; i < tab_order().size(); ++i) {
            const std::string before = app_.focus_name();
            if (before == target) {
                return;
            }
            press_chord(spec);
            // Waits until the focus has left the old control before the next turn reads it.
            // Otherwise the loop could read a stale name and press once too often, running past
            // the target.
            require_eventually([&] { return app_.focus_name() != before; }, true,
                               spec + " moves the focus on from " + before, kWaitMs);
        }
        // Reached when the presses are used up without the loop seeing the target; the last press
        // may still have brought the focus there.
        require_eventually([&] { return app_.focus_name(); }, target,
                           "focus after " + spec + " until " + target, kWaitMs);
    }

    void expect(const json& e) {
        if (!e.is_object()) {
            throw StepError("expect takes an object: " + e.dump());
        }
        known_keys(e, {"focus", "field", "text", "selection", "texts", "default_look", "window",
                       "within_s"});
        // Given in seconds and turned into milliseconds, so 0.5 becomes 500. Each check below gets
        // the full time for itself; they do not share it.
        const int wait = e.contains("within_s")
                             ? static_cast<int>(e.at("within_s").get<double>() * 1000)
                             : kWaitMs;
        if (e.contains("focus")) {
            const std::string want = name(ctl(string_at(e, "focus")));
            require_eventually([&] { return app_.focus_name(); }, want, "focus", wait);
        }
        if (e.contains("field")) {
            const Ctl field = ctl(string_at(e, "field"));
            if (e.contains("text")) {
                const std::wstring want = text_of_value(e.at("text"));
                // Comes before the selection check, so that the wanted range is worked out from
                // the awaited text.
                require_eventually([&] { return text(app_, field); }, want, name(field), wait);
            }
            if (e.contains("selection")) {
                const std::string& which = string_at(e, "selection");
                // Read once, and the wanted range is fixed from it; only the selection is polled
                // afterwards.
                const std::wstring shown = text(app_, field);
                std::pair<int, int> want;
                if (which == "all") {
                    want = whole(shown);
                } else if (which == "end") {
                    want = caret_at_end(shown);
                } else {
                    throw StepError("no selection " + describe(which));
                }
                require_eventually([&] { return selection(app_.ctl(field)); }, want,
                                   name(field) + " selection (of " + describe(shown) + ")", wait);
            }
        } else if (e.contains("text") || e.contains("selection")) {
            // Without a field these keys would be skipped and the step would pass with nothing
            // compared.
            throw StepError("expect: text and selection are a field's");
        }
        if (e.contains("texts")) {
            for (const auto& item : e.at("texts").items()) {
                const Ctl field = ctl(item.key());
                const std::wstring want = text_of_value(item.value());
                require_eventually([&] { return text(app_, field); }, want, name(field), wait);
            }
        }
        if (e.contains("default_look")) {
            // Null asks for no button to have the look, which is the empty list of names.
            const std::string want = e.at("default_look").is_null()
                                         ? std::string()
                                         : name(ctl(string_at(e, "default_look")));
            // Joins the names of all buttons that have the look, so a second one beside the wanted
            // button makes the text differ and the check fail.
            const auto lit = [&] {
                std::string names;
                for (const ControlLayout& c : control_layouts()) {
                    if (c.kind == Kind::Button && has_default_look(app_.ctl(c.id))) {
                        names += (names.empty() ? "" : ", ") + c.name;
                    }
                }
                return names;
            };
            require_eventually(lit, want, "the buttons with the default look", wait);
        }
        if (e.contains("window")) {
            if (string_at(e, "window") != "open") {
                throw StepError("no window state " + describe(string_at(e, "window")));
            }
            // Looked at once, without waiting, after any other expectations of the step have been
            // met.
            REQUIRE(app_.running());
            REQUIRE(IsWindowVisible(app_.main()) != FALSE);
        }
    }

    App& app_;
    std::optional<Ctl> edit_;
    // Keys put down by hold and not yet released, in the order they were pressed.
    std::vector<WORD> held_;
};

} // namespace

// Runs the table's steps on the window with_app provides. A step that cannot be read, by StepError
// or by a JSON exception for a missing key or wrong type, is recorded under the scenario's name
// and ends the case. Null steps end up there too, since steps() accepts only a list.
void run_scenario(const ScenarioEntry& entry, std::optional<Ctl> edit) {
    with_app([&](App& app) {
        try {
            // Declared inside the try block, so its held keys are let go before a handler below
            // runs.
            Run run(app, edit);
            run.steps(entry.steps);
        } catch (const StepError& e) {
            fail(__FILE__, __LINE__, "e2e/cases.json, scenario " + entry.name + ": " + e.what());
            throw CaseAbort{};
        } catch (const json::exception& e) {
            fail(__FILE__, __LINE__, "e2e/cases.json, scenario " + entry.name + ": " + e.what());
            throw CaseAbort{};
        }
    });
}

} // namespace e2e
