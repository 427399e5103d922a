// kx-menu: sets up a match, runs kx for it, shows who won and keeps a league.

#include "menu/command_line.h"

int main(int argc, char** argv) {
    const int answered = kx::menu::AnswerCommandLine(argc, argv);
    return answered >= 0 ? answered : 2;
}
