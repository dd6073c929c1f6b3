/*
 * Holds the simulator's fixed interface texts in one constant table and hands the whole table to
 * the platform layer, which then looks them up by number.
 */
#include "STRINGS.h"

#include "platform/strings.h"

#include <array>

namespace {

// The array size has to follow the rows: a 27th row does not compile until it is raised. Leading
// blanks are part of a text.
constexpr std::array<platform::StringEntry, 26> kStrings = {{
    {1000, "Q17-II"},
    {1001, "Unable to initialize Instance"},
    {1002, "Allow EndSession?"},
    {1003, "Allow EndGame?"},
    {1004, "Returning to shell..."},
    {1005, "       Exit to desktop?"},
    {1006, "Exit Game"},
    {1007, "Please insert the Ironvale CD"},
    {1008, "Ironvale"},
    {1102, "FRONT"},
    {1103, "LEFT SIDE"},
    {1104, "RIGHT SIDE"},
    {1105, "REAR"},
    {1106, "VICTIM"},
    {1107, "ENGAGEMENT"},
    {1108, "REVERSE ENGAGEMENT"},
    {1109, " VIEW"},
    {1130, "Direct Sound"},
    {1131, "Is now Enabled."},
    {1132, "Has been Disabled."},
    {1161, "Q17"},
    {1210, "THE BATTLE IS OVER."},
    {1211, "DO YOU WISH TO:"},
    {1212, "THE MISSION IS NOT COMPLETE!"},
    {1213, "QUITTING NOW LEAVES ALLIES AT RISK!"},
    {1260, "               VERSION FINAL 1.0a  Build 011"},
}};

}  // namespace

void register_sim_strings() { platform::register_string_table(kStrings); }
