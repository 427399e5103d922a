#pragma once

#include <string>
#include <string_view>

namespace kx {

// How many follow the match live, as the front-end that feeds the stream
// to them hears it from the server: KX_WATCHERS=fd:N names a pipe of
// lines, each the number now ("2"). kx reads it once a frame without
// waiting and shows the number beside the picture and in the title; the
// match never waits on it, and a pipe that closes or says nonsense only
// takes the number away.

// Takes bytes as they came, `pending` holding a line not yet ended, and
// sets `count` to the last whole line's number. False when a line is no
// number (or `pending` grows past any line): the pipe says nonsense.
bool TakeWatcherLines(std::string& pending, std::string_view came, int& count);

// Opens the pipe when KX_WATCHERS is set; one that cannot be opened is
// one warning line.
void WatcherCountOpen();
// Reads what has come, without waiting, and tells the window.
void WatcherCountPoll();
void WatcherCountClose();

}  // namespace kx
