// Finding and reading the game data file at start-up.
#pragma once

// Prints the start-up texts, chooses the game file (the known path; with none, a windowed run
// asks through the open-game hook) and reads it whole as the loaded data. No game, or a file
// that cannot be read, ends the process with exit code 1 after one line on stderr: k_NoGameText,
// or "Unable to find game!!: " and the path. Once read, the pass's compiled-game record is made
// from the tables the game's runner registered (CompiledGame_Register).
void Runner_LoadGame();

// The line printed when there is no game to run.
extern const char k_NoGameText[];

// The game file's directory with its last "/", as the working directory text.
const char* Runner_GameDirectory();
