#pragma once
// The simulator's main and render windows (640 x 480) in the headless
// backend, for tests that give the simulator's modules scripted input.

// Every earlier window, class, scripted event and key state is dropped first.
// False when the window class cannot be registered.
bool open_headless_sim_windows();
