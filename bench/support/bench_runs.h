// What every benchmark needs besides the terminal: running a peer program
// quietly and timing it, and the generated game directories they share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_session.h"

// Runs a program with its output thrown away; false when it fails.
bool RunQuietly(std::vector<std::string> args);
// The best wall time of runs runs of a program, so that a busy moment does
// not count; throws std::runtime_error when it cannot run.
double BestProgramSeconds(const std::vector<std::string>& args, int runs);
// The browser as built (or the one VLX_BENCH_BROWSER names, to set another
// build beside it), and the browser started in a game directory with the
// command tail "plugins 1".
std::string BrowserBinary();
PtySession StartBrowserIn(const std::filesystem::path& game);
// The names of a generated game: words as a real roster has them (shared
// first words, articles, duplicates, case variants), or random letters.
enum class GameNames { kRealistic, kLetters };
// The directory the generated games go under: the one argument, or the
// build's bench-data. Anything else (an option such as --help, a second
// argument) ends the benchmark with its usage, before any game is made.
std::filesystem::path BenchDataRoot(int argc, char** argv);
// The generated game for a scale of 1/denominator under root ("start-1-N",
// "letters-1-N"), made with generate_game once per seed and reused by every
// benchmark.
std::filesystem::path GeneratedGame(const std::filesystem::path& root, int denominator,
                                    const std::string& seed,
                                    GameNames names = GameNames::kRealistic);
// The list capacities of a game's data/vlx.inf given to the name lists, as
// the browser gives them before it loads the lists.
void SetCapacitiesOfGame(const std::filesystem::path& game);
// The record count on the first line of a game's wrestler data file; throws
// std::runtime_error when it names no record.
int32_t WrestlerRecordCount(const std::filesystem::path& game);
