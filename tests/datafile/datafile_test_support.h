// Shared set-up of the data-file tests: clean loader state, captured consoles and errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"
#include "tools/datapack/lib/chunk_builder.h"

// Every raised error, in order; the handler carries on as a test needs.
inline std::vector<std::string>& RaisedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Code_End();
        ResetChunkReaders();
        // Objects and rooms are read by the object area and the runner, which these tests do
        // not link.
        RegisterChunkReader("OBJT", ChunkPass::Second, ChunkReader_Skip);
        RegisterChunkReader("ROOM", ChunkPass::Second, ChunkReader_Skip);
        // Shaders and sprites are read by the drawing and sprite areas.
        RegisterChunkReader("SHDR", ChunkPass::Second, ChunkReader_Skip);
        RegisterChunkReader("SPRT", ChunkPass::Second, ChunkReader_Skip);
        // Animation curves are read by the sequence area.
        RegisterChunkReader("ACRV", ChunkPass::Second, ChunkReader_Skip);
        // Sounds and audio groups are read by the audio area.
        for (const char* tag : {"SOND", "AGRP", "AUDO"}) RegisterChunkReader(tag, ChunkPass::Second, ChunkReader_Skip);
        DataFile_Hooks() = DataFileHooks{};
        CompiledGame_Hooks() = CompiledGameHooks{};
        CompiledGame_SetLinks(nullptr);
        DataFile_SetInAWindow(false);
        RaisedErrors().clear();
        SetRaiseErrorHandler([](const char* m) { RaisedErrors().push_back(m); });
        DebugConsole().SetCapture(&m_debug);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
        SetRaiseErrorHandler(nullptr);
        CompiledGame_SetLinks(nullptr);
        Code_End();
        ResetChunkReaders();
    }

    // Both passes over bytes, as start-up runs them; true when both succeed.
    bool load(std::vector<uint8_t> bytes)
    {
        m_bytes = std::move(bytes);
        if (!DataFile_SetData(m_bytes.data(), uint32_t(m_bytes.size()))) return false;
        m_first_pass = Code_Load(GameData().data, GameData().size);
        m_second_pass = LoadGameData();
        return m_first_pass && m_second_pass;
    }

    bool m_first_pass = false;
    bool m_second_pass = false;

    static std::vector<uint8_t> finish(const datapack::DataFileWriter& w)
    {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(w.finish(&out, &error)) << error;
        return out;
    }

    static void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
    }
    static uint32_t get_u32(const std::vector<uint8_t>& b, size_t at)
    {
        return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
               uint32_t(b.at(at + 3)) << 24;
    }

    std::string m_debug;
    std::vector<uint8_t> m_bytes;
};
