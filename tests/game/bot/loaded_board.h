// The fixture of the bot's tests that start from a kept board: a save area booted through the
// real start-up and its first slot loaded from the title with the pointer and keys.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/game/scenario_player.h"

namespace bot {

class LoadedBoardTest : public ::testing::Test {
protected:
    // The save area under tests/game/<folder> (or an absolute folder) booted with the seed, drawing
    // nothing, and its first slot loaded. A boot that fails is a fatal failure the caller sees with
    // HasFatalFailure().
    scenario_player::Player& Load(const std::string& folder, int seed)
    {
        m_game = scenario_player::Boot(seed, scenario_player::CommittedFiles(folder));
        m_p = std::make_unique<scenario_player::Player>(*m_game);
        if (!m_game->started()) {
            [&] { FAIL() << m_game->error(); }();
            return *m_p;
        }
        m_p->s().set_drawing(false);
        scenario_player::LoadTheFirstSlot(*m_p);
        return *m_p;
    }

    std::unique_ptr<scenario::Scenario> m_game;
    std::unique_ptr<scenario_player::Player> m_p;
};

} // namespace bot
