// Finding and reading the game data file at start-up.
#pragma once

// Prints the start-up texts, chooses the game file (the known path; in headless mode none
// ends the process with exit code 1; otherwise the user is asked) and reads it whole as the
// loaded data. A file that cannot be read ends the process with exit code 1 after the
// "Unable to find game!!" message. Once read, the pass's compiled-game record is made from the
// tables the game's runner registered (CompiledGame_Register).
void Runner_LoadGame();

// The game file's directory with its last "/", as the working directory text.
const char* Runner_GameDirectory();
