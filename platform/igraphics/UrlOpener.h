#pragma once
// Opening a web address in the user's browser with the desktop's opener program
// (xdg-open). The address goes to the program as one argument of its own: no shell is
// involved, so no character in it can change what runs.
//
// Threads: main thread.

#include <cstddef>

// The environment variable that, when set and not empty, names the opener program instead
// of xdg-open (tests point it at a script that records its arguments).
constexpr const char* kUrlOpenerEnv = "IGRAPHICS_URL_OPENER";
constexpr std::size_t kMaxURLLength = 255;

// True for an address we are willing to hand to the opener: not empty, at most 255
// characters, containing "http", and not starting with '-' (which the opener would read as
// an option).
bool IsOpenableURL(const char* url);

// Starts the opener for url without waiting for it. False when the address is refused or the
// program cannot be started; nothing is reported either way.
bool OpenURL(const char* url);

// Collects the exit status of opener processes that have finished, without waiting for any
// that still run. Called from the editor's timer and before each new start.
void ReapUrlOpeners();

// How many started openers have not been collected yet (for tests).
int PendingUrlOpeners();
