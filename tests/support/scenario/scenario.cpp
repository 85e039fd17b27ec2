// The scenario harness: the game's set-up, its passes and frames, access by name and input.
#include "tests/support/scenario/scenario.h"

#include <json-c/json.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/app/app.h"
#include "engine/audio/layer/audio_groups.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/random.h"
#include "engine/core/timing.h"
#include "engine/datafile/format/compiled_table_format.h"
#include "engine/draw/texture_page_services.h"
#include "engine/gfx/batcher.h"
#include "engine/object/instance_commands.h"
#include "engine/object/object_def.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/startup.h"
#include "engine/script/calls.h"
#include "engine/script/maths.h"
#include "platform/gamepad/null/null_gamepads.h"
#include "platform/window/headless/headless_window.h"
#include "platform/audio_out/audio_out.h"
#include "engine/io/temp_directories.h"
#include "tests/support/scenario/scenario_audio.h"
#include "tests/support/scenario/scenario_draw_gate.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/manifest.h"

namespace scenario {

namespace fs = std::filesystem;
namespace win = platform::window;

namespace {

Scenario* g_current = nullptr;
// What randomize seeds with while a scenario runs: the scenario's own seed, not the clock.
uint32_t g_randomize_seed = 0;
uint32_t scenario_randomize_seed() { return g_randomize_seed; }
// The collector's clock with collector_work_clock: a microsecond for every 32 units of its work.
int64_t collector_work_micros() { return int64_t(GC_WorkUnits() / 32); }
int g_runs = 0;

// The end of the process (an uncaught error, game_end) ends the pass instead, as the restart
// loop sees it.
[[noreturn]] void end_instead_of_exit(int code) { throw RunnerExit{code}; }

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The last few lines of a console, to say why start-up stopped.
std::string tail_of(const std::string& text, size_t count)
{
    std::vector<std::string> lines = lines_of(text);
    std::string out;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += "\n  " + lines[i];
    return out;
}

bool write_file(const fs::path& path, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// A file name that stays inside the folder it is written to.
bool plain_relative(const std::string& name)
{
    if (name.empty() || name[0] == '/') return false;
    for (const fs::path& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

// Code points of UTF-8 text; a broken sequence gives U+FFFD for its first byte.
std::vector<uint32_t> code_points(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return uint8_t(text[k]); };
        uint8_t b = byte(i);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool good = extra >= 0 && i + size_t(extra) < text.size();
        for (int k = 1; good && k <= extra; ++k) {
            if ((byte(i + size_t(k)) & 0xC0) != 0x80) good = false;
            else cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
        }
        out.push_back(good ? cp : 0xFFFD);
        i += good ? size_t(extra) + 1 : 1;
    }
    return out;
}

// The first error raised while the harness reads, writes or calls.
std::string* g_raised = nullptr;
void keep_raised(const char* message)
{
    if (g_raised != nullptr && g_raised->empty()) *g_raised = message != nullptr ? message : "error";
}

// Runs a read, a write or a call of the game with its errors caught, as text: a script
// exception, or a runtime error. Once the game's variables are set up an error a built-in
// raises throws, as it does in a player's game: the script that called the built-in stops
// there (or its catch takes the error), and the harness catches what comes out. Before that
// the error is only kept. Either way the error display never sees it, so the harness's own
// question never ends the game.
template <class F>
Answer guarded(F run)
{
    Answer a;
    std::string raised;
    std::string* outer = g_raised;
    const RaiseErrorHandler previous = GetRaiseErrorHandler();
    g_raised = &raised;
    SetRaiseErrorHandler(Error_ScriptExceptionsLive() ? nullptr : keep_raised);
    try {
        a.value = run();
        a.ok = raised.empty();
        a.error = raised;
    } catch (const QJKNLException& e) {
        a.error = *e.Message() ? e.Message() : knl::Value(e.Value()).text();
    }
    SetRaiseErrorHandler(previous);
    g_raised = outer;
    return a;
}

}  // namespace

// The game's clock: frame n starts at n / frame_rate seconds, rounded up to the microsecond, so
// that frame_rate frames add exactly one second (16,667, 16,667, 16,666 us at 60). Nothing
// sleeps: the tick's wait only pumps the window's messages, as the real wait does before a
// frame. The date is the fixed start plus the clock.
class Scenario::TestClock : public FrameLoopClock {
public:
    TestClock(int32_t rate, int64_t date) : m_rate(rate > 0 ? rate : 60), m_date_micros(date * 1000000) {}
    int64_t NowMicros() override { return m_now.load(std::memory_order_relaxed); }
    void SleepPrecise(int64_t) override
    {
        if (MessagePumpHook pump = Timing_GetMessagePump()) pump();
    }
    int64_t WallMicros() override { return m_date_micros + NowMicros(); }
    void to_frame(int64_t frame) { m_now.store((frame * 1000000 + m_rate - 1) / m_rate, std::memory_order_relaxed); }

private:
    int64_t m_rate;
    int64_t m_date_micros;
    std::atomic<int64_t> m_now{0};
};

std::string Answer::text() const { return ok ? value.text() : "error: " + error; }

std::string AudioCall::text() const
{
    std::string out = "frame " + std::to_string(frame) + ": " + call + "(";
    for (size_t i = 0; i < arguments.size(); ++i) out += (i ? ", " : "") + arguments[i];
    out += ")";
    if (!result.empty()) out += " = " + result;
    return out;
}

Scenario* Scenario::Current() { return g_current; }

Scenario::Scenario(Options options) : m_options(std::move(options))
{
    if (g_current != nullptr) {
        m_error = "another scenario is running in this process";
        return;
    }
    g_current = this;
    App_Install();
    Launch_ResetProcessState();
    // No texture page is decoded ahead of its first use, neither the large ones at the data
    // file's first reading nor the rest at its second: with drawing off most pages a run holds
    // are never drawn, and one that is decodes at its first use as it would without workers,
    // to the same pixels.
    {
        PageTextureServices services = TexturePage_TextureServices();
        m_previous_decode_ahead = services.decode_ahead;
        m_previous_decode_blob_ahead = services.decode_blob_ahead;
        services.decode_ahead = nullptr;
        services.decode_blob_ahead = nullptr;
        TexturePage_SetTextureServices(services);
    }

    // The temporary folders: the game's (data file and files) and the save area's.
    std::error_code ec;
    // A run that was killed left its folders (a data file of tens of megabytes each): the first
    // scenario of a process removes those whose process no longer runs.
    static const bool stale_removed = [] {
        std::error_code temp_ec;
        const fs::path temp = fs::temp_directory_path(temp_ec);
        if (!temp_ec) TempDirectory_RemoveStale(temp.string(), "kilnary_scenario_", '_');
        return true;
    }();
    (void)stale_removed;
    m_root = (fs::temp_directory_path() /
              ("kilnary_scenario_" + std::to_string(::getpid()) + "_" + std::to_string(++g_runs)))
                 .string();
    fs::remove_all(m_root, ec);
    m_game_directory = m_root + "/game";
    m_data_home = m_root + "/data";
    fs::create_directories(m_game_directory, ec);
    fs::create_directories(m_data_home, ec);
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
        m_had_xdg = true;
        m_saved_xdg = xdg;
    }
    setenv("XDG_DATA_HOME", m_data_home.c_str(), 1);

    // The consoles go to the scenario's lines, not to the terminal.
    m_main_echo = MainConsole().Echo();
    m_debug_echo = DebugConsole().Echo();
    MainConsole().SetEcho(false);
    DebugConsole().SetEcho(false);
    MainConsole().SetCapture(&m_main_text);
    DebugConsole().SetCapture(&m_debug_text);
    m_previous_exit_hook = Exception_ExitHook();
    Exception_SetExitHook(end_instead_of_exit);

    if (!prepare_game()) return;

    m_audio = std::make_unique<AudioTap>(*this, m_options.keep_audio_samples);
    // Audio groups load on their own thread: waiting for it keeps the frame a group becomes
    // Loaded in, and everything the game does on it, the same from run to run.
    Audio_Groups().SetWaitForLoads(true);
    g_randomize_seed = m_options.seed;
    Math_SetRandomizeSeedSource(scenario_randomize_seed);
    if (m_options.collector_work_clock) GC_SetClock(collector_work_micros);
    m_clock = std::make_unique<TestClock>(m_options.frame_rate, m_options.date);
    Frame_SetClock(m_clock.get());
    m_window_system = std::make_unique<win::HeadlessWindowSystem>(m_options.display_width, m_options.display_height,
                                                                 m_options.refresh_hz);
    m_host = std::make_unique<AppHost>();
    m_host->window_system = m_window_system.get();
    m_host->null_graphics = !m_options.pixels;
    m_host->wrap_graphics = [this](std::unique_ptr<platform::gpu::IDevice> device) {
        return GateDrawing(std::move(device), &m_drawing);
    };
    m_host->audio_output = [this] { return m_audio->make_output(); };
    m_gamepads = std::make_unique<platform::gamepad::NullGamepadSystem>();
    m_gamepads->Open(nullptr);
    m_host->gamepad_system = m_gamepads.get();
    App_SetHost(m_host.get());

    std::vector<std::string> args = {"kilnary", "-noerrors", "-game", m_data_path};
    args.insert(args.end(), m_options.arguments.begin(), m_options.arguments.end());
    Launch_CommandLine() = args;
    m_started = begin_pass();
    if (m_started && !m_options.focused) set_focus(false);
}

Scenario::~Scenario() { cleanup(); }

void Scenario::set_drawing(bool on)
{
    m_drawing = on;
    // Only this scenario's draw gate drops draws: the batcher skips them only while it would.
    if (g_current == this && m_options.pixels) Batch_SetDrawsDropped(!on);
}

void Scenario::cleanup()
{
    if (g_current != this) return;
    if (m_in_pass) {
        // The game ends as when its window closes: its Game End events, then shutdown.
        if (Runner_GameState().running == 1) Runner_GameState().running = 0;
        end_pass();
    }
    Frame_SetClock(nullptr);
    Batch_SetDrawsDropped(false);
    if (m_options.collector_work_clock) GC_SetClock(nullptr);
    {
        PageTextureServices services = TexturePage_TextureServices();
        services.decode_ahead = m_previous_decode_ahead;
        services.decode_blob_ahead = m_previous_decode_blob_ahead;
        TexturePage_SetTextureServices(services);
    }
    App_SetHost(nullptr);
    if (m_tables) CompiledGame_Register(m_previous_tables);
    Audio_Groups().SetWaitForLoads(false);
    Math_SetRandomizeSeedSource(nullptr);
    m_audio.reset();
    m_window_system.reset();
    Exception_SetExitHook(m_previous_exit_hook);
    MainConsole().SetCapture(nullptr);
    DebugConsole().SetCapture(nullptr);
    MainConsole().SetEcho(m_main_echo);
    DebugConsole().SetEcho(m_debug_echo);
    if (m_had_xdg) setenv("XDG_DATA_HOME", m_saved_xdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(m_root, ec);
    Launch_ResetProcessState();
    g_current = nullptr;
    // A test program runs hundreds of games one after another in one process. Each game's data
    // file, textures and tables pass through the heap; the heap keeps the pages it freed, and the
    // next game's blocks do not fit the holes the last one left, so a whole program's run grew
    // by about ten megabytes a game to several gigabytes. The free pages go back when a game ends.
    malloc_trim(0);
}

bool Scenario::prepare_game()
{
    const Options& o = m_options;
    const int given = int(!o.manifest_path.empty()) + int(!o.manifest_text.empty()) + int(!o.data_file.empty());
    if (given != 1) {
        m_error = "name the game once: a manifest file, a manifest text or a data file";
        return false;
    }
    for (const auto& [name, contents] : o.files) {
        if (!plain_relative(name) || !write_file(fs::path(m_game_directory) / name, contents)) {
            m_error = "cannot write the game's file \"" + name + "\"";
            return false;
        }
    }
    for (const auto& [name, contents] : o.data_home_files) {
        if (!plain_relative(name) || !write_file(fs::path(m_data_home) / name, contents)) {
            m_error = "cannot write the save area's file \"" + name + "\"";
            return false;
        }
    }

    std::vector<std::string> names;
    std::vector<bool> placeholders;
    if (o.data_file.empty()) {
        datapack::Manifest manifest;
        std::string error;
        const bool parsed = o.manifest_path.empty() ? datapack::parse_manifest(o.manifest_text, manifest, &error)
                                                    : datapack::load_manifest(o.manifest_path, manifest, &error);
        if (!parsed) {
            m_error = "the manifest: " + error;
            return false;
        }
        std::vector<uint8_t> bytes;
        if (!datapack::build_data_file(manifest, &bytes, &error)) {
            m_error = "building the data file: " + error;
            return false;
        }
        m_data_path = m_game_directory + "/data.win";
        if (!write_file(m_data_path, std::string(bytes.begin(), bytes.end()))) {
            m_error = "cannot write " + m_data_path;
            return false;
        }
        // The fonts' description files go beside it, as `datapack build` writes them.
        if (!datapack::write_font_descriptions(manifest, m_data_path, &error)) {
            m_error = "writing the font descriptions: " + error;
            return false;
        }
        for (const datapack::ManifestFunction& f : manifest.functions) {
            names.push_back(f.name);
            placeholders.push_back(f.kind == datapack::FunctionKind::Placeholder);
        }
        m_game_name = manifest.general.project_name;
        m_variable_names = manifest.variables;
    } else {
        std::error_code ec;
        m_data_path = m_game_directory + "/" + fs::path(o.data_file).filename().string();
        if (!fs::copy_file(o.data_file, m_data_path, fs::copy_options::overwrite_existing, ec)) {
            m_error = "cannot read the data file " + o.data_file;
            return false;
        }
        // A data file's code rows are the generated table's, in its order.
        if (o.game != nullptr) {
            for (int i = 0; i < o.game->row_count; ++i) {
                const char* name = o.game->rows[i].name;
                names.push_back(name);
                placeholders.push_back(std::string(name).rfind(datafile::k_PlaceholderRowPrefix, 0) == 0);
            }
            m_game_name = o.game->game_name ? o.game->game_name : "";
            for (int i = 0; i < o.game->variable_count; ++i) m_variable_names.push_back(o.game->variables[i]);
        } else if (!o.rows.empty()) {
            m_error = "a data file's code is bound in the order of its game's table: give the table";
            return false;
        }
    }
    return bind_code(names, placeholders);
}

bool Scenario::bind_code(const std::vector<std::string>& names, const std::vector<bool>& placeholders)
{
    const Options& o = m_options;
    if (names.empty() && o.rows.empty()) return true;  // a game without code
    std::map<std::string, KnlFunction> table;
    if (o.game != nullptr)
        for (int i = 0; i < o.game->row_count; ++i)
            if (o.game->rows[i].name && o.game->rows[i].function) table[o.game->rows[i].name] = o.game->rows[i].function;
    std::map<std::string, KnlFunction> own;
    for (const CompiledFunctionRow& r : o.rows) own[r.name ? r.name : ""] = r.function;

    std::string unbound, unknown;
    std::set<std::string> named(names.begin(), names.end());
    for (const auto& [name, fn] : own)
        if (!named.count(name)) unknown += " " + name;
    m_function_names = names;
    for (size_t i = 0; i < names.size(); ++i) {
        KnlFunction fn = nullptr;
        if (auto it = own.find(names[i]); it != own.end()) fn = it->second;
        else if (auto jt = table.find(names[i]); jt != table.end()) fn = jt->second;
        if (fn == nullptr && !placeholders[i]) unbound += " " + names[i];
        m_rows.push_back({m_function_names[i].c_str(), fn});
    }
    if (!unknown.empty()) {
        m_error = "the test binds functions the game does not name:" + unknown;
        return false;
    }
    if (!unbound.empty()) {
        m_error = "no code for:" + unbound;
        return false;
    }
    for (const std::string& v : m_variable_names) m_variables.push_back(v.c_str());
    m_variables.push_back(nullptr);
    m_tables = std::make_unique<CompiledGameTables>(CompiledGameTables{
        m_game_name.c_str(), m_rows.data(), int(m_rows.size()), m_variables.data(), int(m_variable_names.size())});
    m_previous_tables = CompiledGame_Registered();
    CompiledGame_Register(m_tables.get());
    return true;
}

bool Scenario::begin_pass()
{
    // Seeded before start-up, so the first room's Create events draw the same numbers, and
    // again once it is done, so the frames draw from the seed alone.
    Random_Seed(m_options.seed);
    m_in_pass = true;
    m_function_ids.clear();
    try {
        try {
            Runner_BeginPass();
        } catch (const QJKNLException& e) {
            // As the runner's pass does: a script exception no event caught while the game is
            // prepared (a create event of the first room) is reported and ends the run.
            HandleUncaughtException(e.Value());
        }
    } catch (const RunnerExit& e) {
        m_exit_code = e.code;
        m_error = "start-up ended the run with exit code " + std::to_string(e.code) + tail_of(m_main_text, 6) +
                  tail_of(m_debug_text, 3);
        end_pass();
        return false;
    }
    Random_Seed(m_options.seed);
    // Errors go to the log, never to a dialog.
    Error_SetDialogsSuppressed(true);
    if (Runner_GameState().running != 1) {
        m_error = "the game did not start:" + tail_of(m_main_text, 6) + tail_of(m_debug_text, 3);
        end_pass();
        return false;
    }
    return true;
}

void Scenario::end_pass()
{
    if (!m_in_pass) return;
    m_in_pass = false;
    try {
        Runner_EndPass();
    } catch (const RunnerExit& e) {
        if (m_exit_code == 0) m_exit_code = e.code;
    }
}

bool Scenario::running() const { return m_started && m_in_pass && !m_ended; }

int Scenario::step(int frames)
{
    int run = 0;
    for (; run < frames && running(); ++run) {
        ++m_frame;
        ++m_changes;
        m_clock->to_frame(m_frame);
        try {
            Run_LoopTurn();
            m_audio->mix_frame(m_frame, m_options.frame_rate);
        } catch (const RunnerExit& e) {
            m_exit_code = e.code;
            Runner_GameState().running = 0;
        }
        if (Runner_GameState().running == 1) continue;
        // The game ended: the pass ends as the restart loop ends it, and a relaunch the game
        // asked for (game_change) starts the next pass.
        if (m_exit_code == 0) m_exit_code = Launch_ExitCode();
        end_pass();
        if (!Launch_RestartRequested() || !begin_pass()) m_ended = true;
    }
    return run;
}

// ---- access by name ----

Answer Scenario::access(int32_t target_number, const std::string& name, const knl::Value* write)
{
    if (!m_in_pass) return not_running();
    if (write != nullptr) ++m_changes;
    return guarded([&] {
        const int32_t id = knl::VariableIdOf(name.c_str());
        const knl::Member member = target_number == k_global_target
                                       ? knl::Member(knl::Member::Via::Global, knl::Value(), id)
                                       : knl::Member(knl::Member::Via::Number, knl::Value(double(target_number)), id);
        if (write == nullptr) return member.get();
        member.set_at(knl::Member::k_NoElement, *write);
        return *write;
    });
}

Answer Scenario::global(const std::string& name) { return access(k_global_target, name, nullptr); }
Answer Scenario::set_global(const std::string& name, const knl::Value& value)
{
    return access(k_global_target, name, &value);
}

namespace {
Answer failed(const std::string& error)
{
    Answer a;
    a.error = error;
    return a;
}
}  // namespace

Answer Scenario::not_running() { return failed("the game is not running"); }

Answer Scenario::var(const std::string& object, const std::string& name)
{
    const int32_t index = m_in_pass ? Object_FindByName(object.c_str()) : -1;
    return index < 0 && m_in_pass ? failed("no object called " + object) : access(index, name, nullptr);
}
Answer Scenario::var(double instance, const std::string& name) { return access(int32_t(instance), name, nullptr); }
Answer Scenario::set_var(const std::string& object, const std::string& name, const knl::Value& value)
{
    const int32_t index = m_in_pass ? Object_FindByName(object.c_str()) : -1;
    return index < 0 && m_in_pass ? failed("no object called " + object) : access(index, name, &value);
}
Answer Scenario::set_var(double instance, const std::string& name, const knl::Value& value)
{
    return access(int32_t(instance), name, &value);
}

Answer Scenario::call(const std::string& name, const std::vector<knl::Value>& arguments)
{
    if (!m_in_pass) return not_running();
    ++m_changes;
    auto known = m_function_ids.find(name);
    const int32_t id = known != m_function_ids.end() ? known->second : knl::FunctionIdOf(name.c_str());
    if (id >= 0 && known == m_function_ids.end()) m_function_ids.emplace(name, id);
    if (id < 0) {
        Answer a;
        a.error = "no function or script called " + name;
        return a;
    }
    CompiledGameHooks& hooks = CompiledGame_Hooks();
    CInstance* self = hooks.global_self ? hooks.global_self() : nullptr;
    return guarded([&] {
        // Calls take copies, as compiled calls pass them. A player's reads pass a few arguments
        // many times a frame, so those copies live on the stack.
        constexpr size_t k_few = 8;
        const size_t n = arguments.size();
        knl::Value few[k_few];
        RValue* few_pointers[k_few];
        std::vector<knl::Value> many;
        std::vector<RValue*> many_pointers;
        RValue** pointers = few_pointers;
        if (n <= k_few) {
            for (size_t i = 0; i < n; ++i) few[i] = arguments[i], few_pointers[i] = &few[i].raw();
        } else {
            many = arguments;
            for (knl::Value& v : many) many_pointers.push_back(&v.raw());
            pointers = many_pointers.data();
        }
        knl::Value result;
        Code_CallFunctionId(self, self, result.raw(), int(n), id, n == 0 ? nullptr : pointers);
        return result;
    });
}

std::vector<double> Scenario::instances_of(int32_t object)
{
    std::vector<double> ids;
    if (!m_in_pass || object < 0) return ids;
    std::vector<CInstance*> found;
    Command_InstanceFindAll(nullptr, nullptr, object, &found);
    ids.reserve(found.size());
    for (const CInstance* inst : found) ids.push_back(double(inst->m_id));
    return ids;
}

// ---- input ----

win::HeadlessWindowSystem& Scenario::window_system() { return *m_window_system; }

void Scenario::push_key(int32_t key, bool down)
{
    namespace vk = win::vk;
    const win::MessageKind kind = down ? win::MessageKind::KeyDown : win::MessageKind::KeyUp;
    // Either side of Shift, Control or Alt arrives as the generic key with its side.
    int32_t generic = key, specific = 0;
    bool extended = false;
    uint32_t bit = 0;
    if (key == vk::k_shift || key == vk::k_lshift || key == vk::k_rshift) {
        generic = vk::k_shift;
        specific = key == vk::k_rshift ? vk::k_rshift : vk::k_lshift;
        bit = win::k_mod_shift;
    } else if (key == vk::k_control || key == vk::k_lcontrol || key == vk::k_rcontrol) {
        generic = vk::k_control;
        specific = key == vk::k_rcontrol ? vk::k_rcontrol : vk::k_lcontrol;
        extended = key == vk::k_rcontrol;
        bit = win::k_mod_control;
    } else if (key == vk::k_alt || key == vk::k_lalt || key == vk::k_ralt) {
        generic = vk::k_alt;
        specific = key == vk::k_ralt ? vk::k_ralt : vk::k_lalt;
        extended = key == vk::k_ralt;
        bit = win::k_mod_alt;
    }
    if (down) m_modifiers |= bit;
    else m_modifiers &= ~bit;
    m_window_system->Push(win::KeyMessage(kind, generic, m_modifiers, extended, false, specific));
}

void Scenario::key_down(int32_t key) { push_key(key, true); }
void Scenario::key_up(int32_t key) { push_key(key, false); }

void Scenario::text(const std::string& utf8)
{
    for (uint32_t cp : code_points(utf8)) m_window_system->Push(win::TextMessage(cp));
}

void Scenario::mouse_move(int32_t x, int32_t y)
{
    m_mouse_x = x;
    m_mouse_y = y;
    m_window_system->Push(win::MouseMessage(win::MessageKind::MouseMove, x, y, 0, m_modifiers));
}

void Scenario::mouse_button(int32_t button, bool down)
{
    const uint32_t bit = button == 1   ? win::k_mod_left_button
                         : button == 2 ? win::k_mod_right_button
                         : button == 3 ? win::k_mod_middle_button
                                       : 0;
    if (down) m_modifiers |= bit;
    else m_modifiers &= ~bit;
    m_window_system->Push(win::MouseMessage(down ? win::MessageKind::MouseButtonDown : win::MessageKind::MouseButtonUp,
                                            m_mouse_x, m_mouse_y, button, m_modifiers));
}

void Scenario::wheel(int32_t notches)
{
    win::Rect client;
    if (win::HeadlessWindow* w = m_window_system->Window()) client = w->ClientRect();
    m_window_system->Push(win::WheelMessage(notches * win::k_wheel_notch, client.x + m_mouse_x, client.y + m_mouse_y,
                                            m_modifiers));
}

void Scenario::touch(int32_t finger, int32_t x, int32_t y, bool down)
{
    if (finger < 0 || finger >= 10) return;
    bool& was = m_fingers[finger];
    const win::MessageKind kind = !down ? win::MessageKind::PointerUp
                                  : was ? win::MessageKind::PointerUpdate
                                        : win::MessageKind::PointerDown;
    if (!down && !was) return;
    was = down;
    m_window_system->Push(win::PointerMessage(kind, finger, x, y));
}

void Scenario::set_focus(bool focused)
{
    if (win::HeadlessWindow* w = m_window_system ? m_window_system->Window() : nullptr) w->SetFocus(focused);
    if (m_window_system)
        m_window_system->Push(win::PlainMessage(focused ? win::MessageKind::FocusGained : win::MessageKind::FocusLost));
}

namespace {

namespace pg = platform::gamepad;

const std::map<std::string, uint16_t>& pad_buttons()
{
    static const std::map<std::string, uint16_t> buttons = {
        {"a", pg::k_FaceA},          {"b", pg::k_FaceB},           {"x", pg::k_FaceX},
        {"y", pg::k_FaceY},          {"start", pg::k_Start},       {"back", pg::k_Back},
        {"leftstick", pg::k_LeftStick}, {"rightstick", pg::k_RightStick},
        {"leftshoulder", pg::k_LeftShoulder}, {"rightshoulder", pg::k_RightShoulder},
        {"dpup", pg::k_DpadUp},      {"dpdown", pg::k_DpadDown},   {"dpleft", pg::k_DpadLeft},
        {"dpright", pg::k_DpadRight},
    };
    return buttons;
}

int16_t stick(double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.5 - 0.5)); }

}  // namespace

int Scenario::pad_attach(const std::string& name)
{
    const pg::DeviceHandle h = m_gamepads->AttachController(name);
    m_pads.push_back(h);
    return int(m_pads.size()) - 1;
}

int Scenario::joystick_attach(const std::string& name, uint16_t vendor, uint16_t product, int32_t axes,
                              int32_t buttons, int32_t hats)
{
    std::array<uint8_t, 16> guid{};
    guid[0] = 0x03;
    guid[4] = uint8_t(vendor);
    guid[5] = uint8_t(vendor >> 8);
    guid[8] = uint8_t(product);
    guid[9] = uint8_t(product >> 8);
    const pg::DeviceHandle h = m_gamepads->AttachJoystick(name, guid, axes, buttons, hats);
    m_pads.push_back(h);
    return int(m_pads.size()) - 1;
}

pg::DeviceHandle Scenario::pad_handle(int pad) const
{
    return pad >= 0 && size_t(pad) < m_pads.size() ? m_pads[size_t(pad)] : pg::DeviceHandle{};
}

bool Scenario::pad_detach(int pad) { return m_gamepads->Detach(pad_handle(pad)); }

bool Scenario::pad_button(int pad, const std::string& button, bool down)
{
    const auto it = pad_buttons().find(button);
    pg::ControllerState s;
    const pg::DeviceHandle h = pad_handle(pad);
    if (it == pad_buttons().end() || !m_gamepads->ReadController(h, &s)) return false;
    s.buttons = down ? uint16_t(s.buttons | it->second) : uint16_t(s.buttons & ~it->second);
    return m_gamepads->SetController(h, s);
}

bool Scenario::pad_axis(int pad, const std::string& axis, double value)
{
    pg::ControllerState s;
    const pg::DeviceHandle h = pad_handle(pad);
    if (!m_gamepads->ReadController(h, &s)) return false;
    static const char* const sticks[] = {"leftx", "lefty", "rightx", "righty"};
    for (size_t i = 0; i < 4; ++i)
        if (axis == sticks[i]) {
            s.axes[i] = stick(value);
            return m_gamepads->SetController(h, s);
        }
    const uint8_t t = uint8_t(std::clamp(std::lround(value), 0L, 255L));
    if (axis == "lefttrigger") s.left_trigger = t;
    else if (axis == "righttrigger") s.right_trigger = t;
    else return false;
    return m_gamepads->SetController(h, s);
}

bool Scenario::joystick_axis(int pad, int32_t axis, double value)
{
    pg::JoystickState s;
    const pg::DeviceHandle h = pad_handle(pad);
    if (!m_gamepads->ReadJoystick(h, &s) || axis < 0 || size_t(axis) >= s.axes.size()) return false;
    s.axes[size_t(axis)] = float(std::clamp(value, -1.0, 1.0));
    return m_gamepads->SetJoystick(h, s);
}

bool Scenario::joystick_button(int pad, int32_t button, bool down)
{
    pg::JoystickState s;
    const pg::DeviceHandle h = pad_handle(pad);
    if (!m_gamepads->ReadJoystick(h, &s) || button < 0 || size_t(button) >= s.buttons.size()) return false;
    s.buttons[size_t(button)] = down ? 1.0f : 0.0f;
    return m_gamepads->SetJoystick(h, s);
}

bool Scenario::joystick_hat(int pad, int32_t hat, int32_t bits)
{
    pg::JoystickState s;
    const pg::DeviceHandle h = pad_handle(pad);
    if (!m_gamepads->ReadJoystick(h, &s) || hat < 0 || size_t(hat) >= s.hats.size()) return false;
    s.hats[size_t(hat)] = bits & 15;
    return m_gamepads->SetJoystick(h, s);
}

std::pair<int32_t, int32_t> Scenario::pad_rumble(int pad) const
{
    const auto r = m_gamepads->RumbleOf(pad_handle(pad));
    return {r.first, r.second};
}

std::vector<std::string> Scenario::log() const { return lines_of(m_main_text); }
std::vector<std::string> Scenario::debug_log() const { return lines_of(m_debug_text); }

int32_t KeyCode(const std::string& name)
{
    namespace vk = win::vk;
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    static const std::map<std::string, int32_t> named = {
        {"left", vk::k_left},       {"right", vk::k_right},   {"up", vk::k_up},           {"down", vk::k_down},
        {"space", vk::k_space},     {"enter", vk::k_return},  {"escape", vk::k_escape},   {"tab", vk::k_tab},
        {"backspace", vk::k_back},  {"shift", vk::k_shift},   {"control", vk::k_control}, {"alt", vk::k_alt},
        {"lshift", vk::k_lshift},   {"rshift", vk::k_rshift}, {"lcontrol", vk::k_lcontrol},
        {"rcontrol", vk::k_rcontrol}, {"lalt", vk::k_lalt},   {"ralt", vk::k_ralt},       {"delete", vk::k_delete},
        {"home", vk::k_home},       {"end", vk::k_end},       {"insert", vk::k_insert},   {"pageup", vk::k_prior},
        {"pagedown", vk::k_next},
    };
    if (auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'f' || name[0] == 'F')) {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 24) return vk::k_f1 + n - 1;
    }
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() <= 3) {
        const int n = std::atoi(name.c_str());
        if (n > 0 && n < 256) return n;
    }
    return -1;
}

}  // namespace scenario

namespace scenario {

const std::vector<float>& Scenario::audio_samples() const
{
    static const std::vector<float> none;
    return m_audio ? m_audio->samples() : none;
}
int32_t Scenario::audio_rate() const { return m_audio ? m_audio->rate() : 0; }
int32_t Scenario::audio_channels() const { return m_audio ? m_audio->channels() : 0; }

}  // namespace scenario
