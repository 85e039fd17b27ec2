// A game window on the headless window system with a recording input sink, for the window tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/main_thread.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/startup.h"
#include "engine/runner/window.h"
#include "engine/runner/window_input.h"
#include "platform/window/headless/headless_window.h"
#include "runner_test_support.h"

namespace window_test {

namespace pw = platform::window;
namespace flag = datafile::gen;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Thread_MarkMain();
        system = std::make_unique<pw::HeadlessWindowSystem>(1920, 1080, 60.0f);
        Window_ResetState();
        Window_Record().block = WindowBlock{};
        Window_Record().block_inherited = false;
        Window_Record().skip_next_size = false;
        Window_SetSystem(system.get());
        Window_SetInputSink(&sink);
        Window_PendingResizeCount() = 0;
        Options_Reset();
        Launch_Options().wallpaper = false;
        Launch_Options().monitor_mode = 0;
        Launch_Options().no_direct_input = false;
        GeneralHeader& h = GameData().header;
        h.window_width = 800;
        h.window_height = 600;
        h.info_flags = flag::k_flag_show_cursor;
        h.display_name = "Card Game";
        Runner_GameState().running = 1;
        Runner_GameState().quit_requested = false;
    }
    void TearDown() override {
        Window_Destroy();
        Window_ResetState();
        Window_SetSystem(nullptr);
        Window_SetInputSink(nullptr);
        Window_PendingResizeCount() = 0;
        GameData().header = GeneralHeader{};
        Runner_GameState().running = 0;
        Runner_GameState().quit_requested = false;
    }

    // Creates the window at the header's size.
    void create() {
        const GeneralHeader& h = GameData().header;
        ASSERT_TRUE(Window_Create(int32_t(h.window_width), int32_t(h.window_height)));
        ASSERT_NE(window(), nullptr);
    }
    pw::HeadlessWindow* window() { return system->Window(); }
    // Pushes messages and pumps them as the main loop does.
    void pump(std::initializer_list<pw::Message> messages) {
        for (const pw::Message& m : messages) system->Push(m);
        ProcessMessages();
    }
    std::vector<RecordingInputSink::Call> calls_named(const std::string& name) const {
        std::vector<RecordingInputSink::Call> out;
        for (const auto& c : sink.log)
            if (c.name == name) out.push_back(c);
        return out;
    }

    std::unique_ptr<pw::HeadlessWindowSystem> system;
    RecordingInputSink sink;
};

}  // namespace window_test
