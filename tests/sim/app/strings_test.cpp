// The simulator's string table as the modules ask it for texts.

#include "STRINGS.h"

#include "LANG.h"
#include "WORLD.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The object types' names by row.
constexpr const char* kTypeNames[OBJECT_TYPE_COUNT] = {
    "Q-17", "F-16", "OV-10", "A-37", "AH-64", "M-1", "M-2", "M-4", "HUMM-V", "M-113",
    "Supply Truck", "Bus", "Car", "Truck", "FA-A", "FA-B", "FA-C", "FA-D", "FA-E", "FA-F",
    "MiG 21", "MiG 29", "A-5", "Mi-24", "C-12", "T-72", "T-72", "BMP", "Scud", "Jeep",
    "Supply Truck", "ZSU-23", "BM-21", "SA-5", "SA-6", "SA-8", "SA-13", "Light AAA", "Heavy AAA", "Artillery",
    "Fixed Scud", "RODONG Missile", "Black Limo", "Mercedes", "Car", "Gunboat", "Bus", "Truck", "4x4 Vehicle",
    "Police Car", "ICBM", "Q-17", "Corvette", "Tent", "EA_C", "EA_D", "Bridge", "Bridge", "Bunker", "Shelter",
    "Radar Base", "Tall King", "Oil Derik", "Bridge", "Guard Tower", "Small Hangar", "Large Hangar",
    "Small Building", "Large Building", "Antenna Array", "Control Tower", "Control Tower", "Command Shelter",
    "Tent", "Hacienda", "Research Lab", "Processing Lab", "Powerhouse", "Storage Building", "Office Building",
    "Halvorn Building", "Powerhouse", "Maint. Building", "Powerhouse", "Generator", "Yellow Cake", "Oil Tank",
    "Colombian Home", "Colombian Home", "Iraqi Home", "Iraqi Home", "Korean Home", "Korean Home", "Monastary",
    "Mosque", "Temple", "Colombian Home", "Iraqi Home", "Korean Home", "Refinery", "Pipe", "Drug Factory",
    "Drug Factory", "Medium Building", "Shelter", "Fuel Tank", "Radar", "Small Hangar", "Large Hangar",
    "Small Building", "Large Building", "Control Tower", "Control Tower", "Command Center", "Oil Tank",
    "Medium Building", "Home", "Storage", "Oil Derik", "Pipe", "Generator",
};

// Builds the string from the length that load_string returns, so the comparison does not depend on
// a terminator. The longest expected names have 16 characters and fit the buffer easily.
std::string text_of(std::uint32_t id) {
  char buffer[64];
  const std::size_t n = platform::load_string(id, buffer, sizeof buffer);
  return std::string(buffer, n);
}

// Checks the names through object_types, so a wrong name_id fails as well as a wrong text. A new
// object type needs its name at the same index of kTypeNames, because entries left out would be
// null pointers.
TEST(SimStrings, EveryObjectTypeIsNamed) {
  // Registration comes first, since the texts are looked up by id in the registered table.
  register_sim_strings();
  for (std::size_t row = 0; row < OBJECT_TYPE_COUNT; ++row) {
    // The row is printed because several types share a name: rows 25 and 26 are both "T-72", so
    // the text alone would not tell which one failed.
    EXPECT_EQ(text_of(object_types[row].name_id), kTypeNames[row]) << "row " << row;
  }
}

}  // namespace
