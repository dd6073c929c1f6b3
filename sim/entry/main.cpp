// q17sim: the words after the program name become the command-line text.

#include "MAIN.h"
#include "platform/window.h"

#include <string>

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return WinMain(1, 0, command_line.c_str(), platform::SW_SHOWNORMAL);
}
