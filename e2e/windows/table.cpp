/*
 * Turns the JSON text of the case table into typed rows and answers questions about the window's
 * layout from them. A reader object passes through one function per section and collects problems
 * instead of stopping at the first, so one run reports as many as it can. The result is all or
 * nothing: with any problem the table holds just the error text. Table and lookup index are each
 * built on first use and then stay unchanged, so references handed out remain valid. The window
 * must be read before the controls, whose bounds are checked against it.
 */
#include "table.hpp"

#include "utf.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace e2e {

namespace {

using nlohmann::json;

// Reads the parts of the table and collects every problem with where it is.
class Reader {
public:
    [[nodiscard]] const std::string& problems() const { return problems_; }

    // Each problem is one line ending in a line break; parse_table relies on that when it cuts off
    // the last character.
    void problem(const std::string& where, const std::string& what) {
        problems_ += where + ": " + what + "\n";
    }

    // An object with all of `required`, and nothing that is in neither list.
    bool object(const json& j, const std::string& where,
                std::initializer_list<std::string_view> required,
                std::initializer_list<std::string_view> optional = {}) {
        // Nothing else can be checked on a value that is no object, so this returns at once.
        // Missing and unknown keys are gathered to the end, so one call reports all of them.
        if (!j.is_object()) {
            problem(where, "must be an object");
            return false;
        }
        bool ok = true;
        for (std::string_view key : required) {
            if (!j.contains(key)) {
                problem(where, "lacks \"" + std::string(key) + "\"");
                ok = false;
            }
        }
        // Unknown keys are refused so that a misspelt optional key is reported. Otherwise
        // "keybord" would be ignored and the row would run without its keyboard part.
        for (const auto& item : j.items()) {
            const auto known = [&](std::initializer_list<std::string_view> keys) {
                return std::find(keys.begin(), keys.end(), item.key()) != keys.end();
            };
            if (!known(required) && !known(optional)) {
                problem(where, "unknown key \"" + item.key() + "\"");
                ok = false;
            }
        }
        return ok;
    }

    // `key` must be present, which callers make sure of with object() or contains(); at() throws
    // otherwise. A wrong type is recorded and gives an empty string, so the rest of the row is
    // still checked.
    std::string text(const json& o, const char* key, const std::string& where) {
        const json& v = o.at(key);
        if (!v.is_string()) {
            problem(where, std::string("\"") + key + "\" must be a string");
            return {};
        }
        return v.get<std::string>();
    }

    // A value that is no string is reported twice, once for its type and once as empty.
    std::string name(const json& o, const char* key, const std::string& where) {
        std::string s = text(o, key, where);
        if (s.empty()) {
            problem(where, std::string("\"") + key + "\" must not be empty");
        }
        return s;
    }

    // A number with a fraction, even 3.0, is refused. The 0 returned after a problem just lets
    // reading go on; it does not reach a caller of table().
    int integer(const json& o, const char* key, const std::string& where) {
        const json& v = o.at(key);
        if (!v.is_number_integer()) {
            problem(where, std::string("\"") + key + "\" must be an integer");
            return 0;
        }
        return v.get<int>();
    }

    // Null is a value of its own here, for example a size left to the platform. The key itself
    // must still be there.
    std::optional<int> integer_or_null(const json& o, const char* key, const std::string& where) {
        if (o.at(key).is_null()) {
            return std::nullopt;
        }
        return integer(o, key, where);
    }

    // Here the key may be missing, and that means false.
    bool flag(const json& o, const char* key, const std::string& where) {
        if (!o.contains(key)) {
            return false;
        }
        const json& v = o.at(key);
        if (!v.is_boolean()) {
            problem(where, std::string("\"") + key + "\" must be true or false");
            return false;
        }
        return v.get<bool>();
    }

    // The reason for leaving the entry out on Wine; empty if it runs here.
    std::string not_on_wine(const json& o, const std::string& where) {
        if (!o.contains("not_on")) {
            return {};
        }
        const json& n = o.at("not_on");
        const std::string at = where + " not_on";
        // "web" for every browser engine, "web:<engine>" for one of them.
        const std::initializer_list<std::string_view> platforms = {
            "wine", "linux", "wayland", "web", "web:chromium", "web:firefox", "web:webkit"};
        // The keys are all optional, but an unknown platform is refused, so a misspelt name does
        // not let an entry run where it should be left out.
        if (!object(n, at, {}, platforms)) {
            return {};
        }
        std::string reason;
        // The reasons for the other platforms are checked although they are not returned. An entry
        // with just "web" thus needs a non-empty reason and still runs here, since the result
        // stays empty.
        for (const std::string_view platform : platforms) {
            const std::string key(platform);
            if (n.contains(key)) {
                const std::string r = name(n, key.c_str(), at);
                if (platform == "wine") {
                    reason = r;
                }
            }
        }
        return reason;
    }

    const json& array(const json& root, const char* key) {
        // The return value is a reference, so the fallback has to outlive the call. Being empty,
        // it makes the caller's loop run zero times after the problem is recorded.
        static const json kEmpty = json::array();
        const json& v = root.at(key);
        if (!v.is_array()) {
            problem(key, "must be an array");
            return kEmpty;
        }
        return v;
    }

    // Labels and names must be unique within their group.
    void unique(std::set<std::string>& seen, const std::string& value, const std::string& where) {
        // insert reports in `second` whether the value was new. The caller owns the set, so each
        // section has its own group of names.
        if (!seen.insert(value).second) {
            problem(where, "\"" + value + "\" appears twice");
        }
    }

private:
    std::string problems_;
};

// Gives places such as controls[2], counted from 0 as in the JSON array.
std::string at(const char* group, size_t i) {
    return std::string(group) + "[" + std::to_string(i) + "]";
}

void read_window(Reader& r, const json& root, Table& t) {
    const json& w = root.at("window");
    // After a return here the client size stays 0, so controls with a size of their own are then
    // reported as lying outside as well.
    if (!r.object(w, "window", {"caption", "left", "top", "client_width", "client_height"})) {
        return;
    }
    t.window.caption = from_utf8(r.name(w, "caption", "window"));
    t.window.left = r.integer(w, "left", "window");
    t.window.top = r.integer(w, "top", "window");
    t.window.client_width = r.integer(w, "client_width", "window");
    t.window.client_height = r.integer(w, "client_height", "window");
}

std::optional<Ctl> ctl_named(std::string_view name) {
    const auto it = std::find(kCtlNames.begin(), kCtlNames.end(), name);
    if (it == kCtlNames.end()) {
        return std::nullopt;
    }
    // The position in kCtlNames is used as the enum value, so the two lists must keep the same
    // order.
    return static_cast<Ctl>(it - kCtlNames.begin());
}

void read_controls(Reader& r, const json& root, Table& t) {
    const json& list = r.array(root, "controls");
    std::set<std::string> names;
    std::set<int> tab_orders;
    // An edit may name a label that comes later in the table, so the names are kept here and
    // looked up after the loop.
    std::map<size_t, std::string> labels; // control index -> the label it names
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        const std::string where = at("controls", i);
        if (!r.object(c, where,
                      {"name", "kind", "left", "top", "width", "height", "caption", "tab_order"},
                      {"label"})) {
            // The entry is left out altogether, since the calls below need every required key to
            // be present.
            continue;
        }
        ControlLayout l;
        l.name = r.name(c, "name", where);
        r.unique(names, l.name, where);
        const auto id = ctl_named(l.name);
        if (!id) {
            r.problem(where, "\"" + l.name + "\" is no control the driver knows");
        }
        // An unknown name gets the first enum value as a filler. The problem recorded above makes
        // parse_table drop the whole table, so the filler is not used.
        l.id = id.value_or(Ctl{});
        const std::string kind = r.text(c, "kind", where);
        // `kind` starts as Label, so without this flag an unknown kind would bring further
        // complaints that apply only to labels.
        bool kind_known = true;
        if (kind == "label") {
            l.kind = Kind::Label;
            l.cls = L"Static";
        } else if (kind == "edit") {
            l.kind = Kind::Edit;
            l.cls = L"Edit";
        } else if (kind == "button") {
            l.kind = Kind::Button;
            l.cls = L"Button";
        } else {
            r.problem(where, "\"kind\" must be label, edit or button, not \"" + kind + "\"");
            kind_known = false;
        }
        l.left = r.integer(c, "left", where);
        l.top = r.integer(c, "top", where);
        l.width = r.integer_or_null(c, "width", where);
        l.height = r.integer_or_null(c, "height", where);
        // What the table sizes itself must lie inside its client area; the extents it
        // leaves to the platform are checked on the real window.
        if (l.left < 0 || l.top < 0 || (l.width && l.left + *l.width > t.window.client_width) ||
            (l.height && l.top + *l.height > t.window.client_height)) {
            r.problem(where, "lies outside the window's client area of " +
                                 std::to_string(t.window.client_width) + "x" +
                                 std::to_string(t.window.client_height));
        }
        l.caption = from_utf8(r.text(c, "caption", where));
        l.tab_order = r.integer_or_null(c, "tab_order", where);
        // Null means that the control takes no focus. Gaps between the numbers are fine, as only
        // their order is used later, but a number used twice would leave the order open.
        if (l.tab_order) {
            if (kind_known && l.kind == Kind::Label) {
                r.problem(where, "a label takes no focus: \"tab_order\" must be null");
            }
            if (!tab_orders.insert(*l.tab_order).second) {
                r.problem(where, "tab order " + std::to_string(*l.tab_order) + " appears twice");
            }
        }
        if (kind_known && l.kind == Kind::Edit) {
            if (c.contains("label")) {
                // The current size is the index this control gets from the push_back below. The
                // loop counter would not do, because entries skipped earlier make it run ahead.
                labels[t.controls.size()] = r.name(c, "label", where);
            } else {
                r.problem(where, "an edit needs the \"label\" that names it");
            }
        } else if (kind_known && c.contains("label")) {
            r.problem(where, "only an edit has a \"label\"");
        }
        t.controls.push_back(std::move(l));
    }
    for (const auto& [index, label] : labels) {
        const auto it = std::find_if(t.controls.begin(), t.controls.end(),
                                     [&](const ControlLayout& c) { return c.name == label; });
        // The name must belong to a control of kind label; naming another edit or the button is a
        // problem too.
        if (it == t.controls.end() || it->kind != Kind::Label) {
            r.problem(t.controls[index].name, "its \"label\" \"" + label + "\" is no label");
        } else {
            t.controls[index].label = it->id;
        }
    }
    // Together with the checks for unknown and repeated names, this means that an accepted table
    // has each control the driver knows exactly once. index() depends on that to fill all its
    // places.
    for (std::string_view known : kCtlNames) {
        if (names.count(std::string(known)) == 0) {
            r.problem("controls", "lacks \"" + std::string(known) + "\", which the driver uses");
        }
    }
}

void read_length(Reader& r, const json& root, Table& t) {
    const json& list = r.array(root, "length");
    std::set<std::string> labels;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& row = list[i];
        const std::string where = at("length", i);
        if (!r.object(row, where, {"label", "bytes"}, {"typed", "typed_utf16", "not_on"})) {
            continue;
        }
        LengthRow l;
        l.label = r.name(row, "label", where);
        r.unique(labels, l.label, where);
        // Comparing the two answers catches both mistakes at once: both keys present, or neither.
        if (row.contains("typed") == row.contains("typed_utf16")) {
            r.problem(where, "needs exactly one of \"typed\" and \"typed_utf16\"");
        } else if (row.contains("typed")) {
            l.typed = from_utf8(r.text(row, "typed", where));
        } else {
            // Code units as numbers allow input that a JSON string cannot carry, such as half of a
            // surrogate pair.
            const json& units = row.at("typed_utf16");
            const bool all_units =
                units.is_array() && std::all_of(units.begin(), units.end(), [](const json& u) {
                    // The range is tested on a wide type before the values are narrowed to 16
                    // bits; a value such as 65601 would otherwise turn into 65 unnoticed.
                    return u.is_number_integer() && u.get<long long>() >= 0 &&
                           u.get<long long>() <= 0xFFFF;
                });
            if (!all_units) {
                r.problem(where, "\"typed_utf16\" must be an array of UTF-16 code units");
            } else {
                for (const json& u : units) {
                    l.typed += static_cast<wchar_t>(u.get<int>());
                }
            }
        }
        const int bytes = r.integer(row, "bytes", where);
        if (bytes < 0) {
            r.problem(where, "\"bytes\" must not be negative");
        }
        // Converting a negative number to size_t would give a huge one, so it is raised to 0; the
        // problem has already been recorded.
        l.bytes = static_cast<std::size_t>(std::max(bytes, 0));
        l.not_on_wine = r.not_on_wine(row, where);
        t.length.push_back(std::move(l));
    }
}

void read_search(Reader& r, const json& root, Table& t) {
    const json& list = r.array(root, "search");
    std::set<std::string> labels;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& row = list[i];
        const std::string where = at("search", i);
        if (!r.object(row, where, {"label", "string", "word", "expected"},
                      {"keyboard", "not_on"})) {
            continue;
        }
        SearchRow s;
        s.label = r.name(row, "label", where);
        r.unique(labels, s.label, where);
        s.str = from_utf8(r.text(row, "string", where));
        s.word = from_utf8(r.text(row, "word", where));
        // Read with name() because all_of is true for an empty string, which would otherwise pass
        // as a number.
        const std::string expected = r.name(row, "expected", where);
        if (!std::all_of(expected.begin(), expected.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            r.problem(where, "\"expected\" must be a decimal number, not \"" + expected + "\"");
        }
        // The number stays text, so leading zeros are kept as they are written in the table.
        s.expected = from_utf8(expected);
        s.keyboard = r.flag(row, "keyboard", where);
        s.not_on_wine = r.not_on_wine(row, where);
        t.search.push_back(std::move(s));
    }
}

void read_arrows(Reader& r, const json& root, Table& t) {
    // The table spells the keys out, and this maps them to virtual-key codes. The spelling must
    // match exactly, capital letter included.
    static const std::map<std::string, WORD> kKeys{
        {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP}, {"Down", VK_DOWN}};
    const json& list = r.array(root, "arrows");
    std::set<std::string> labels;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& row = list[i];
        const std::string where = at("arrows", i);
        if (!r.object(row, where, {"label", "key", "to"}, {"not_on"})) {
            continue;
        }
        ArrowRow a;
        a.label = r.name(row, "label", where);
        r.unique(labels, a.label, where);
        const std::string key = r.text(row, "key", where);
        const auto k = kKeys.find(key);
        if (k == kKeys.end()) {
            r.problem(where, "\"key\" must be Left, Right, Up or Down, not \"" + key + "\"");
        } else {
            a.vk = k->second;
        }
        const std::string to = r.text(row, "to", where);
        // `to` may be any control the driver knows, looked up in the fixed list of names and not
        // in the table's own entries.
        const auto id = ctl_named(to);
        if (!id) {
            r.problem(where, "\"to\" names no control: \"" + to + "\"");
        }
        a.to = id.value_or(Ctl{});
        a.not_on_wine = r.not_on_wine(row, where);
        t.arrows.push_back(std::move(a));
    }
}

void read_scenarios(Reader& r, const json& root, Table& t) {
    const json& list = r.array(root, "scenarios");
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& row = list[i];
        const std::string where = at("scenarios", i);
        if (!r.object(row, where, {"name"}, {"each", "not_on", "steps"})) {
            continue;
        }
        ScenarioEntry s;
        s.name = r.name(row, "name", where);
        r.unique(names, s.name, where);
        // "edit" is the one value accepted. Leaving the key out keeps each_edit as it was set up
        // by default.
        if (row.contains("each")) {
            const std::string each = r.text(row, "each", where);
            if (each != "edit") {
                r.problem(where, "\"each\" must be \"edit\", not \"" + each + "\"");
            }
            s.each_edit = true;
        }
        s.not_on_wine = r.not_on_wine(row, where);
        // Only the outer shape is checked here: the steps must form an array, but what each step
        // contains is not looked at.
        if (row.contains("steps")) {
            if (!row.at("steps").is_array()) {
                r.problem(where, "\"steps\" must be a list of steps");
            }
            // The JSON value is copied into the row, because `root` is gone once parse_table
            // returns.
            s.steps = row.at("steps");
        }
        t.scenarios.push_back(std::move(s));
    }
}

void read_routines(Reader& r, const json& root, Table& t) {
    // The section is optional, and without it t.routines keeps its initial value. Its entries are
    // lists of steps by name, kept as JSON like the steps of a scenario.
    if (!root.contains("routines")) {
        return;
    }
    const json& routines = root.at("routines");
    if (!routines.is_object()) {
        r.problem("routines", "must be an object");
        return;
    }
    for (const auto& item : routines.items()) {
        if (!item.value().is_array()) {
            r.problem("routines", "\"" + item.key() + "\" must be a list of steps");
        }
    }
    t.routines = routines;
}

} // namespace

Table parse_table(std::string_view text) {
    Table t;
    Reader r;
    // Covers text that is not valid JSON as well as a failed access inside the readers. The
    // message joins the problems found before it, so they are not lost.
    try {
        const json root = json::parse(text.begin(), text.end());
        // The sections are read only when the top level has all its required keys, so the readers
        // can fetch their own section without asking whether it is there.
        if (r.object(root, "the table",
                     {"window", "controls", "length", "search", "arrows", "scenarios"},
                     {"routines"})) {
            read_window(r, root, t);
            read_controls(r, root, t);
            read_length(r, root, t);
            read_search(r, root, t);
            read_arrows(r, root, t);
            read_scenarios(r, root, t);
            read_routines(r, root, t);
        }
    } catch (const json::exception& e) {
        r.problem("the table", e.what());
    }
    // A new table is returned so that half-read rows cannot be taken for valid ones; callers test
    // `error` to tell the two results apart.
    if (!r.problems().empty()) {
        Table failed;
        failed.error = r.problems();
        failed.error.pop_back(); // the last line's end
        return failed;
    }
    return t;
}

const Table& table() {
    // Parsed on the first call, which C++ guards against several threads at once. Later calls
    // return the same object.
    static const Table t = parse_table(cases_json_text());
    return t;
}

namespace {

// The table's controls in Ctl order, its edits and its tab order, once.
struct Index {
    // Copies of the entries, placed by enum value, whereas table().controls keeps the order of
    // creation.
    std::vector<ControlLayout> by_ctl;
    std::vector<Ctl> edits;
    std::vector<Ctl> tab_order;
};

const Index& index() {
    // Built by a lambda called on the spot, so the finished object can be const. It calls table(),
    // which is parsed then if nobody has asked for it before.
    static const Index x = [] {
        Index i;
        const auto& controls = table().controls;
        // This happens when the table was refused. All three lists stay empty, so layout_of throws
        // instead of handing out blank entries.
        if (controls.empty()) {
            return i;
        }
        i.by_ctl.resize(kControlCount);
        std::vector<std::pair<int, Ctl>> focusable;
        for (const ControlLayout& c : controls) {
            i.by_ctl[static_cast<size_t>(c.id)] = c;
            if (c.kind == Kind::Edit) {
                i.edits.push_back(c.id);
            }
            if (c.tab_order) {
                focusable.emplace_back(*c.tab_order, c.id);
            }
        }
        // Pairs compare by their first part, the tab order number, and these are unique, so the
        // control itself does not decide. Numbers 5, 1, 3 put the second control first.
        std::sort(focusable.begin(), focusable.end());
        for (const auto& f : focusable) {
            i.tab_order.push_back(f.second);
        }
        return i;
    }();
    return x;
}

} // namespace

// After a refused table this is the default layout, with an empty caption and sizes of 0.
const WindowLayout& window_layout() {
    return table().window;
}

const std::vector<ControlLayout>& control_layouts() {
    return table().controls;
}

const ControlLayout& layout_of(Ctl c) {
    // at() checks the range and throws std::out_of_range when the index is empty because the table
    // had problems.
    return index().by_ctl.at(static_cast<size_t>(c));
}

const std::vector<Ctl>& edits() {
    return index().edits;
}

const std::vector<Ctl>& tab_order() {
    return index().tab_order;
}

} // namespace e2e
