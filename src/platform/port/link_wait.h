#pragma once

#include <cstdint>
#include <string>

namespace kx {

// A wait for the other side of the link, at open or in a frame's exchange.
// A person facing a frozen game should learn what it waits for.
struct LinkWait {
    std::string what;      // the port and what it is: "COM1 (tcp:10.0.0.2:7777)"
    int64_t sinceMs = -1;  // when the wait began; -1 while not waiting
    bool told = false;
};

// Called in every slice of the wait, with the time of whatever clock the
// wait runs on: once it has lasted more than a second, says so once on
// stderr and in the window's title.
void LinkWaitGoesOn(LinkWait& wait, int64_t nowMs);

// The other side answered: the title forgets the wait, and a later wait
// is told again.
void LinkWaitEnds(LinkWait& wait);

}  // namespace kx
