#pragma once
// Writes "MODEL.DAT", the player aircraft's data, and holds the demo
// aircraft: a model a pilot can fly (take off, climb, turn, land).

#include "ENHANCE.h"

#include <filesystem>
#include <string>

// The demo aircraft's numbers.
[[nodiscard]] ModelFile demo_aircraft_model();

// Writes the 130 bytes of file to path. False with why filled on failure.
bool write_model_file(const std::filesystem::path& path, const ModelFile& file, std::string& why);
