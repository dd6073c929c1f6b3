#pragma once
// The simulator's string table (texts by id, CP1252).

// Registers the table with the platform layer; call once at start.
void register_sim_strings();
