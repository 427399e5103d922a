// kx-menu: sets up a match, runs kx for it, shows who won and keeps a league.

#include <string>

#include "menu/command_line.h"
#include "menu/menu_window.h"

int main(int argc, char** argv) {
    const int answered = kx::menu::AnswerCommandLine(argc, argv);
    if (answered >= 0) {
        return answered;
    }
    return kx::menu::RunWindow(argc == 3 ? argv[2] : ".", argc == 3);
}
