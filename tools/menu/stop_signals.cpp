#include "menu/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace kx::menu {

namespace {

volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t waiting = 0;  // the stop that came while held
volatile pid_t game = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void StopNow(int signal) {
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void OnStopSignal(int signal) {
    if (held == 0) {
        StopNow(signal);
        return;
    }
    if (waiting == 0) {
        waiting = signal;
    }
    // kx takes a burst of stops as one, so one from a terminal that reached
    // it too does no harm.
    if (game > 0) {
        ::kill(game, signal);
    }
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        // Started with nohup, or in the background of a script: left ignored.
        if (before.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

void HoldStops() { held = 1; }

void GameRunning(pid_t running) {
    game = running;
    // A stop that came before kx was known goes to it now.
    if (running > 0 && waiting != 0) {
        ::kill(running, waiting);
    }
}

void ReleaseStops() {
    held = 0;
    game = 0;
    if (waiting != 0) {
        const int signal = waiting;
        std::fflush(stdout);
        std::fprintf(stderr, "kx-menu: stopped by %s after the match was recorded\n", ::strsignal(signal));
        StopNow(signal);
    }
}

}  // namespace kx::menu
