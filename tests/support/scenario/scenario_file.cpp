// Scenario files: read with json-c, run frame by frame through the harness, checked and printed.
#include "tests/support/scenario/scenario_file.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/support/scenario/scenario.h"

namespace scenario {

namespace fs = std::filesystem;

namespace {

struct JsonFree {
    void operator()(json_object* j) const { json_object_put(j); }
};
using Json = std::unique_ptr<json_object, JsonFree>;

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return o != nullptr && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v) ? v
                                                                                                          : nullptr;
}

std::string string_of(json_object* v) { return v != nullptr ? json_object_get_string(v) : ""; }
std::string json_text(json_object* v) { return json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN); }

bool is_number(json_object* v) { return json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double); }

// A value as a check prints it: strings quoted, so "3" and 3 read apart.
std::string shown(const knl::Value& v) { return v.is_string() ? "\"" + v.text() + "\"" : v.text(); }

// Whether a value is what a check expects: numbers (booleans as 1 and 0) by value, texts by
// text, null as undefined.
bool matches(json_object* expect, const knl::Value& value)
{
    if (expect == nullptr || json_object_is_type(expect, json_type_null)) return value.is_undefined();
    if (json_object_is_type(expect, json_type_boolean))
        return !value.is_string() && !value.is_undefined() && value.real() == (json_object_get_boolean(expect) ? 1 : 0);
    if (is_number(expect)) {
        if (value.is_string() || value.is_undefined()) return false;
        const double e = json_object_get_double(expect), v = value.real();
        return v == e || std::fabs(v - e) <= 1e-9 * std::max(1.0, std::fabs(e));
    }
    return value.is_string() && value.text() == json_object_get_string(expect);
}

knl::Value value_of(json_object* v)
{
    if (v == nullptr || json_object_is_type(v, json_type_null)) return knl::Value();
    if (json_object_is_type(v, json_type_boolean)) return knl::Value(json_object_get_boolean(v) ? 1 : 0);
    if (is_number(v)) return knl::Value(json_object_get_double(v));
    return knl::Value(std::string(json_object_get_string(v)));
}

int32_t button_of(json_object* v)
{
    if (is_number(v)) return json_object_get_int(v);
    const std::string name = string_of(v);
    return name == "left" ? 1 : name == "right" ? 2 : name == "middle" ? 3 : 0;
}

// "#rrggbb" or "#rrggbbaa" (alpha 255 when left out).
bool parse_colour(const std::string& text, Rgba* out)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    if (text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    const auto part = [&](size_t at) { return uint8_t(std::stoi(text.substr(at, 2), nullptr, 16)); };
    *out = {part(1), part(3), part(5), text.size() == 9 ? part(7) : uint8_t(255)};
    return true;
}

const char* const k_inputs[] = {"key_down",  "key_up",     "text",       "mouse_move", "mouse_down",
                                "mouse_up",  "wheel",      "focus",      "set_global", "set_var",
                                "pad_attach", "pad_detach", "pad_button", "pad_axis",   "joystick_attach",
                                "joystick_axis", "joystick_button", "joystick_hat", "mouse_move_board"};
const char* const k_checks[] = {"call", "global", "var", "screenshot", "pixel", "print"};

// The action key of a timeline entry, "" when it has none or more than one.
std::string action_of(json_object* entry, bool* input)
{
    std::string found;
    int count = 0;
    for (const char* k : k_inputs)
        if (member(entry, k)) found = k, *input = true, ++count;
    for (const char* k : k_checks)
        if (member(entry, k)) found = k, *input = false, ++count;
    return count == 1 ? found : "";
}

class Runner {
public:
    Runner(const fs::path& dir, const FileOptions& options, std::ostream& out) : m_dir(dir), m_file(options), m_out(out) {}

    std::string path(json_object* v) const
    {
        const fs::path p = string_of(v);
        return (p.is_absolute() ? p : m_dir / p).lexically_normal().string();
    }

    // The scenario's game and set-up; false (with the reason printed) on a bad file.
    bool options(json_object* root, const CompiledGameTables* game, Options* o)
    {
        json_object* g = member(root, "game");
        if (json_object_is_type(g, json_type_string)) {
            const std::string p = path(g);
            (fs::path(p).extension() == ".win" ? o->data_file : o->manifest_path) = p;
        } else if (json_object* manifest = member(g, "manifest")) {
            if (json_object_is_type(manifest, json_type_object)) o->manifest_text = json_text(manifest);
            else o->manifest_path = path(manifest);
        } else if (json_object* data = member(g, "data")) {
            o->data_file = path(data);
        } else {
            m_out << "the scenario names no game (\"game\": a manifest or a data file)\n";
            return false;
        }
        o->game = game;
        json_object* files = member(root, "files");
        if (files == nullptr) files = json_object_new_object(), m_empty.reset(files);
        json_object_object_foreach(files, name, contents)
        {
            json_object* from = member(contents, "path");
            if (from != nullptr) {
                std::ifstream in(path(from), std::ios::binary);
                std::stringstream s;
                s << in.rdbuf();
                if (!in) {
                    m_out << "cannot read " << path(from) << "\n";
                    return false;
                }
                o->files[name] = s.str();
            } else {
                o->files[name] = string_of(contents);
            }
        }
        if (json_object* v = member(root, "seed")) o->seed = uint32_t(json_object_get_int64(v));
        if (json_object* d = member(root, "display")) {
            if (json_object* v = member(d, "width")) o->display_width = json_object_get_int(v);
            if (json_object* v = member(d, "height")) o->display_height = json_object_get_int(v);
            if (json_object* v = member(d, "refresh")) o->refresh_hz = float(json_object_get_double(v));
        }
        if (json_object* v = member(root, "focused")) o->focused = json_object_get_boolean(v);
        if (json_object* v = member(root, "pixels")) o->pixels = json_object_get_boolean(v);
        if (json_object* v = member(root, "frame_rate")) o->frame_rate = json_object_get_int(v);
        if (json_object* v = member(root, "date")) o->date = json_object_get_int64(v);
        if (json_object* a = member(root, "arguments"))
            for (size_t i = 0; i < json_object_array_length(a); ++i)
                o->arguments.push_back(string_of(json_object_array_get_idx(a, i)));
        o->update_references = m_file.update_references;
        o->output_directory = m_file.output_directory;
        return true;
    }

    void input(Scenario& s, const std::string& action, json_object* e)
    {
        json_object* v = member(e, action.c_str());
        if (action == "key_down" || action == "key_up") {
            const int32_t key = is_number(v) ? json_object_get_int(v) : KeyCode(string_of(v));
            if (key <= 0) return fail(s.frame() + 1, action + " " + json_text(v), "a key", "no such key");
            action == "key_down" ? s.key_down(key) : s.key_up(key);
        } else if (action == "text") {
            s.text(string_of(v));
        } else if (action == "mouse_move") {
            s.mouse_move(json_object_get_int(json_object_array_get_idx(v, 0)),
                         json_object_get_int(json_object_array_get_idx(v, 1)));
        } else if (action == "mouse_move_board") {
            // A file cannot feed a call's answer into mouse_move, so the room point is turned
            // into a window point here, through the camera as the last frame left it.
            if (!s.mouse_move_board(json_object_get_double(json_object_array_get_idx(v, 0)),
                                    json_object_get_double(json_object_array_get_idx(v, 1))))
                return fail(s.frame() + 1, action + " " + json_text(v), "a window point", s.error());
        } else if (action == "mouse_down" || action == "mouse_up") {
            s.mouse_button(button_of(v), action == "mouse_down");
        } else if (action == "wheel") {
            s.wheel(json_object_get_int(v));
        } else if (action == "focus") {
            s.set_focus(json_object_get_boolean(v));
        } else if (action.rfind("pad_", 0) == 0 || action.rfind("joystick_", 0) == 0) {
            if (!pad_input(s, action, v)) fail(s.frame() + 1, action + " " + json_text(v), "a pad", "no such pad or input");
        } else if (action == "set_global") {
            report_write(s, "set_global " + string_of(v), s.set_global(string_of(v), value_of(member(e, "value"))));
        } else if (action == "set_var") {
            const std::string name = string_of(member(v, "name"));
            json_object* object = member(v, "object");
            const Answer a = object ? s.set_var(string_of(object), name, value_of(member(e, "value")))
                                    : s.set_var(json_object_get_double(member(v, "instance")), name,
                                                value_of(member(e, "value")));
            report_write(s, "set_var " + json_text(v), a);
        }
    }

    // The virtual pads: pads are numbered in attach order from 0.
    bool pad_input(Scenario& s, const std::string& action, json_object* v)
    {
        const auto num = [v](const char* key, double fallback) {
            json_object* m = member(v, key);
            return m != nullptr ? json_object_get_double(m) : fallback;
        };
        const int pad = int(num("pad", -1));
        if (action == "pad_attach") {
            s.pad_attach(json_object_is_type(v, json_type_string) ? string_of(v) : std::string("Virtual Pad"));
            return true;
        }
        if (action == "joystick_attach") {
            s.joystick_attach(string_of(member(v, "name")), uint16_t(num("vendor", 0)), uint16_t(num("product", 0)),
                              int32_t(num("axes", 2)), int32_t(num("buttons", 4)), int32_t(num("hats", 0)));
            return true;
        }
        if (action == "pad_detach") return s.pad_detach(json_object_get_int(v));
        if (action == "pad_button") {
            json_object* down = member(v, "down");
            return s.pad_button(pad, string_of(member(v, "button")), down == nullptr || json_object_get_boolean(down));
        }
        if (action == "pad_axis") return s.pad_axis(pad, string_of(member(v, "axis")), num("value", 0));
        if (action == "joystick_axis") return s.joystick_axis(pad, int32_t(num("axis", -1)), num("value", 0));
        if (action == "joystick_button") {
            json_object* down = member(v, "down");
            return s.joystick_button(pad, int32_t(num("button", -1)), down == nullptr || json_object_get_boolean(down));
        }
        if (action == "joystick_hat") return s.joystick_hat(pad, int32_t(num("hat", -1)), int32_t(num("bits", 0)));
        return false;
    }

    void check(Scenario& s, const std::string& action, json_object* e)
    {
        json_object* v = member(e, action.c_str());
        json_object* expect = member(e, "expect");
        const int frame = s.frame();
        if (action == "print") {
            m_out << "frame " << frame << ": " << string_of(v) << "\n";
            return;
        }
        if (action == "screenshot") {
            json_object* reference = member(e, "reference");
            if (reference == nullptr) {
                const Image shot = s.screenshot();
                if (shot.empty()) return fail(frame, "screenshot", "an image", s.error());
                m_out << "frame " << frame << ": screenshot " << shot.width << "x" << shot.height << "\n";
                return;
            }
            const int32_t tolerance = member(e, "tolerance") ? json_object_get_int(member(e, "tolerance")) : 0;
            const int32_t max_pixels = member(e, "max_pixels") ? json_object_get_int(member(e, "max_pixels")) : 0;
            const Comparison c = s.compare(path(reference), tolerance, max_pixels);
            const std::string what = "screenshot against " + string_of(reference);
            if (c.ok) return pass(frame, what + ": " + c.message);
            return fail(frame, what, "at most " + std::to_string(max_pixels) + " differing pixels", c.message);
        }
        if (action == "pixel") {
            const int32_t x = json_object_get_int(json_object_array_get_idx(v, 0));
            const int32_t y = json_object_get_int(json_object_array_get_idx(v, 1));
            const std::string what = "pixel " + std::to_string(x) + "," + std::to_string(y);
            const Rgba got = s.pixel(x, y);
            // Without an expectation the pixel is only shown, as every other check shows its value.
            if (expect == nullptr) {
                m_out << "frame " << frame << ": " << what << " = " << got.text() << "\n";
                return;
            }
            Rgba want;
            if (!parse_colour(string_of(expect), &want)) return fail(frame, what, "\"#rrggbb\" or \"#rrggbbaa\"", json_text(expect));
            if (got == want) return pass(frame, what + " = " + got.text());
            return fail(frame, what, want.text(), got.text());
        }
        std::string what;
        Answer a;
        if (action == "call") {
            json_object* args = member(e, "args");
            std::vector<knl::Value> values;
            for (size_t i = 0; args && i < json_object_array_length(args); ++i)
                values.push_back(value_of(json_object_array_get_idx(args, i)));
            what = "call " + string_of(v) + "(" + (args ? json_text(args).substr(1, json_text(args).size() - 2) : "") + ")";
            a = s.call(string_of(v), values);
        } else if (action == "global") {
            what = "global " + string_of(v);
            a = s.global(string_of(v));
        } else {
            const std::string name = string_of(member(v, "name"));
            json_object* object = member(v, "object");
            what = "var " + (object ? string_of(object) : json_text(member(v, "instance"))) + "." + name;
            a = object ? s.var(string_of(object), name) : s.var(json_object_get_double(member(v, "instance")), name);
        }
        // Without an expectation a check only shows what came, an error included: the run goes on.
        if (expect == nullptr) {
            m_out << "frame " << frame << ": " << what << " = " << (a.ok ? shown(a.value) : "error: " + a.error) << "\n";
            return;
        }
        if (!a.ok) return fail(frame, what, json_text(expect), "error: " + a.error);
        if (matches(expect, a.value)) return pass(frame, what + " = " + shown(a.value));
        fail(frame, what, json_text(expect), shown(a.value));
    }

    // Prints the game's new log lines and audio calls.
    void flush(const Scenario& s)
    {
        const std::vector<std::string> lines = s.log();
        for (; m_log_printed < lines.size(); ++m_log_printed) m_out << "log: " << lines[m_log_printed] << "\n";
        for (; m_audio_printed < s.audio_log().size(); ++m_audio_printed)
            m_out << "audio: " << s.audio_log()[m_audio_printed].text() << "\n";
    }

    int finish()
    {
        if (m_failed_frame < 0) {
            m_out << "scenario passed: " << m_checks << " checks held\n";
            return 0;
        }
        m_out << "scenario failed at frame " << m_failed_frame << ": " << m_first_failure << "\n";
        return 1;
    }

    void fail(int frame, const std::string& what, const std::string& expected, const std::string& actual)
    {
        const std::string text = what + ": expected " + expected + ", got " + actual;
        m_out << "frame " << frame << ": " << text << ": FAILED\n";
        ++m_checks;
        if (m_failed_frame < 0) {
            m_failed_frame = frame;
            m_first_failure = text;
        }
    }

private:
    void pass(int frame, const std::string& text)
    {
        ++m_checks;
        m_out << "frame " << frame << ": " << text << ": ok\n";
    }

    void report_write(const Scenario& s, const std::string& what, const Answer& a)
    {
        if (!a.ok) fail(s.frame() + 1, what, "a write", "error: " + a.error);
    }

    fs::path m_dir;
    Json m_empty;
    FileOptions m_file;
    std::ostream& m_out;
    size_t m_log_printed = 0, m_audio_printed = 0;
    int m_checks = 0;
    int m_failed_frame = -1;
    std::string m_first_failure;
};

}  // namespace

int RunFile(const std::string& path, const CompiledGameTables* game, const FileOptions& options, std::ostream& out)
{
    Json root(json_object_from_file(path.c_str()));
    if (!root || !json_object_is_type(root.get(), json_type_object)) {
        out << "cannot read the scenario " << path << ": " << json_util_get_last_err() << "\n";
        return 1;
    }
    Runner runner(fs::absolute(path).parent_path(), options, out);
    Options o;
    if (!runner.options(root.get(), game, &o)) return 1;

    // The timeline in frame order (entries of one frame keep their order).
    struct Entry {
        int frame;
        bool input;
        std::string action;
        json_object* json;
    };
    std::vector<Entry> timeline;
    json_object* list = member(root.get(), "timeline");
    int last = 0;
    for (size_t i = 0; list && i < json_object_array_length(list); ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        bool input = false;
        const std::string action = action_of(e, &input);
        if (action.empty() || !member(e, "frame")) {
            out << "timeline entry " << i + 1 << " needs a \"frame\" and one action: " << json_text(e) << "\n";
            return 1;
        }
        timeline.push_back({json_object_get_int(member(e, "frame")), input, action, e});
        last = std::max(last, timeline.back().frame);
    }
    std::stable_sort(timeline.begin(), timeline.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    if (json_object* frames = member(root.get(), "frames")) last = std::max(last, json_object_get_int(frames));

    Scenario s(o);
    runner.flush(s);
    if (!s.started()) {
        out << "the game did not start: " << s.error() << "\n";
        return 1;
    }
    size_t next = 0;
    // Frame 0 is start-up: its checks see the first room as start-up left it.
    for (int frame = 0; frame <= last; ++frame) {
        // Input and writes of this frame go in before it runs; its checks look after it.
        for (size_t i = next; i < timeline.size() && timeline[i].frame == frame; ++i)
            if (timeline[i].input) runner.input(s, timeline[i].action, timeline[i].json);
        if (frame > 0 && s.step(1) == 0) {
            runner.flush(s);
            runner.fail(frame, "the game", "running", "ended with exit code " + std::to_string(s.exit_code()));
            break;
        }
        runner.flush(s);
        for (; next < timeline.size() && timeline[next].frame == frame; ++next)
            if (!timeline[next].input) runner.check(s, timeline[next].action, timeline[next].json);
        runner.flush(s);
    }
    return runner.finish();
}

int Main(int argc, char** argv, const CompiledGameTables* game)
{
    FileOptions options;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--update-references") options.update_references = true;
        else if (a == "--output" && i + 1 < argc) options.output_directory = argv[++i];
        else if (file.empty() && !a.empty() && a[0] != '-') file = a;
        else file.clear(), i = argc;
    }
    if (file.empty()) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "kilnary-scenario")
                  << " [--update-references] [--output DIR] SCENARIO.json\n";
        return 2;
    }
    return RunFile(file, game, options, std::cout);
}

}  // namespace scenario
