/*
 * Runs getaddrinfo in a detached thread while the caller polls for its result, a stop or the time
 * limit. Both sides hold the Lookup through a shared_ptr, so it outlives whichever ends first. A
 * thread that finds abandoned set frees its list instead of storing it; otherwise the list passes
 * to the caller, who must free it.
 */
#include "platform/port/name_lookup.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace kx {

namespace {

struct Lookup {
    std::mutex lock;
    bool done = false;
    bool abandoned = false;
    int result = 0;
    addrinfo* head = nullptr;
};

void Abandon(Lookup& lookup) {
    const std::lock_guard<std::mutex> hold(lookup.lock);
    lookup.abandoned = true;
}

}  // namespace

int LookUpName(const std::string& host, const std::string& port, const addrinfo& hints, addrinfo*& list,
               const LookUpStop& stop, int waitMs) {
    list = nullptr;
    auto lookup = std::make_shared<Lookup>();
    // Captured by copy, since the caller's strings may be gone while getaddrinfo still runs.
    std::thread([lookup, host, port, hints] {
        addrinfo* head = nullptr;
        const int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &head);
        const std::lock_guard<std::mutex> hold(lookup->lock);
        if (lookup->abandoned) {
            if (head != nullptr) {
                freeaddrinfo(head);
            }
        } else {
            lookup->result = result;
            lookup->head = head;
        }
        lookup->done = true;
    }).detach();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        {
            const std::lock_guard<std::mutex> hold(lookup->lock);
            // Looked at before the stop and the limit, so an answer already there wins over both.
            if (lookup->done) {
                list = lookup->head;
                return lookup->result;
            }
        }
        bool stopped = false;
        try {
            stopped = stop && stop();
        } catch (...) {
            Abandon(*lookup);
            throw;
        }
        if (stopped) {
            Abandon(*lookup);
            return kLookUpStopped;
        }
        if (waitMs > 0 && std::chrono::steady_clock::now() >= until) {
            Abandon(*lookup);
            return EAI_AGAIN;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace kx
