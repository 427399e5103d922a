/*
 * Runs the key proof between a caller and a listener over a byte stream held in memory, each end
 * on its own thread. PipeOf turns an end into the send, readLine and gone functions that
 * ProveKeyOver works through, and the two ends share one MemoryStream guarded by its lock.
 * RunProof plays a whole exchange and returns both results. The tests check that matching keys and
 * kinds give two seals that open each other's messages, and that a mismatch gives none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/port/key_proof.h"

namespace kx {
namespace {

// Two ends of a byte stream in memory, with no descriptor in between: what
// the exchange needs of its carrier and nothing more.
struct MemoryStream {
    // Guards both queues and both closed flags. The single condition variable serves both ends, so
    // every change wakes all waiters and each looks again at its own queue.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<char> toward[2];  // bytes on their way to end 0, to end 1
    bool closed[2] = {};
};

// Points to the stream without owning it. PipeOf stores the address of this object as context, so
// both must outlive the pipe.
struct MemoryEnd {
    MemoryStream* stream;
    int side;
};

KeyProofPipe PipeOf(MemoryEnd& end) {
    KeyProofPipe pipe;
    pipe.context = &end;
    pipe.send = [](void* context, const std::string& bytes) {
        MemoryEnd& self = *static_cast<MemoryEnd*>(context);
        std::lock_guard<std::mutex> hold(self.stream->lock);
        // An end's own number marks its own queue and flag, and 1 - side the other's. End 0
        // therefore sends into toward[1], and fails once closed[1] is set.
        if (self.stream->closed[1 - self.side]) {
            return false;
        }
        self.stream->toward[1 - self.side].insert(self.stream->toward[1 - self.side].end(), bytes.begin(),
                                                  bytes.end());
        self.stream->changed.notify_all();
        return true;
    };
    pipe.readLine = [](void* context, std::chrono::steady_clock::time_point deadline, std::string& line) {
        MemoryEnd& self = *static_cast<MemoryEnd*>(context);
        std::unique_lock<std::mutex> hold(self.stream->lock);
        std::deque<char>& in = self.stream->toward[self.side];
        while (true) {
            // Waiting bytes are taken before the closed flag is looked at, so a line sent just
            // before the other end closed is still delivered. The carriage return is consumed but
            // not stored.
            while (!in.empty()) {
                const char byte = in.front();
                in.pop_front();
                if (byte == '\r') {
                    return ProofRead::Line;
                }
                line += byte;
                // Checked after the byte is added: a line of exactly kProofLineMaxBytes passes if
                // a carriage return follows, and one byte more is TooLong.
                if (line.size() > kProofLineMaxBytes) {
                    return ProofRead::TooLong;
                }
            }
            if (self.stream->closed[1 - self.side]) {
                return ProofRead::Gone;
            }
            // The wait releases the lock so that the other end can send. On a timeout the queue is
            // looked at once more, and bytes that arrived at the last moment are still read; any
            // other wake-up goes round the loop again.
            if (self.stream->changed.wait_until(hold, deadline) == std::cv_status::timeout && in.empty()) {
                return ProofRead::Late;
            }
        }
    };
    pipe.gone = [](void* context) {
        MemoryEnd& self = *static_cast<MemoryEnd*>(context);
        std::lock_guard<std::mutex> hold(self.stream->lock);
        // A closed end counts as gone only after its last bytes have been read.
        return self.stream->closed[1 - self.side] && self.stream->toward[self.side].empty();
    };
    return pipe;
}

void Close(MemoryEnd& end) {
    std::lock_guard<std::mutex> hold(end.stream->lock);
    end.stream->closed[end.side] = true;
    // Wakes a reader blocked in readLine, which then returns Gone instead of waiting for its
    // deadline.
    end.stream->changed.notify_all();
}

struct ProofRun {
    KeyProofEnd caller;
    KeyProofEnd listener;
};

ProofRun RunProof(const std::string& callerKey, KeyProofKind callerKind, const std::string& listenerKey,
                  KeyProofKind listenerKind) {
    MemoryStream stream;
    MemoryEnd callerEnd{&stream, 0};
    MemoryEnd listenerEnd{&stream, 1};
    ProofRun run;
    // The listener needs a thread because each side waits for lines from the other. The threads
    // write separate members of run, and the join comes before run is returned and the stream is
    // destroyed.
    std::thread listener([&] {
        KeyProofPipe pipe = PipeOf(listenerEnd);
        run.listener = ProveKeyOver(pipe, listenerKey, true, 5000, listenerKind);
        Close(listenerEnd);
    });
    KeyProofPipe pipe = PipeOf(callerEnd);
    run.caller = ProveKeyOver(pipe, callerKey, false, 5000, callerKind);
    Close(callerEnd);
    listener.join();
    return run;
}

// What one seals the other opens, both ways.
void ExpectSealsPair(SealedChannel& caller, SealedChannel& listener) {
    // Both directions are tried, since a pair of seals could agree one way and fail the other.
    for (const bool fromCaller : {true, false}) {
        SealedChannel& from = fromCaller ? caller : listener;
        SealedChannel& to = fromCaller ? listener : caller;
        std::string wire;
        std::string plain;
        std::string why;
        Seal(from, std::string("120,50,7,3,0,4\r"), wire);
        EXPECT_TRUE(Unseal(to, wire.data(), wire.size(), plain, why)) << why;
        EXPECT_EQ(plain, "120,50,7,3,0,4\r");
    }
}

TEST(KeyProofOver, EachKindProvesTheRightKeyAndRefusesAWrongOne) {
    struct Case {
        KeyProofKind kind;
        const char* listenerKey;
        const char* refusal;  // empty: proved
    };
    const Case cases[] = {
        {KeyProofKind::Link, "482913", ""},
        {KeyProofKind::Link, "482914", "it does not know KX_LINK_KEY"},
        {KeyProofKind::Watch, "482913", ""},
        {KeyProofKind::Watch, "482914", "it does not know the watch code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind == KeyProofKind::Link ? "link " : "watch ") + c.listenerKey);
        // The caller's key stays the same and only the listener's varies, yet both sides must
        // report the same refusal.
        ProofRun run = RunProof("482913", c.kind, c.listenerKey, c.kind);
        EXPECT_EQ(run.caller.why, c.refusal);
        EXPECT_EQ(run.listener.why, c.refusal);
        const bool proved = std::string(c.refusal).empty();
        // A wrong key has cost each side one guess; a right one costs none.
        EXPECT_EQ(run.caller.guess, !proved);
        EXPECT_EQ(run.listener.guess, !proved);
        // An assertion that stops the test, because both seals are dereferenced below.
        ASSERT_EQ(run.caller.seal != nullptr, proved);
        ASSERT_EQ(run.listener.seal != nullptr, proved);
        if (proved) {
            ExpectSealsPair(*run.caller.seal, *run.listener.seal);
        }
    }
}

// Watch codes and match keys are both six digits: someone given the one
// must not get through with it where the other is asked.
TEST(KeyProofOver, ALinkProofAndAWatchProofWithTheSameDigitsDoNotProveEachOther) {
    for (const bool linkCalls : {true, false}) {
        SCOPED_TRACE(linkCalls ? "link calls watch" : "watch calls link");
        const KeyProofKind callerKind = linkCalls ? KeyProofKind::Link : KeyProofKind::Watch;
        const KeyProofKind listenerKind = linkCalls ? KeyProofKind::Watch : KeyProofKind::Link;
        const ProofRun run = RunProof("482913", callerKind, "482913", listenerKind);
        EXPECT_FALSE(run.caller.seal || run.listener.seal);
        // Each side words the refusal by its own kind: a Link caller names KX_LINK_KEY while the
        // Watch listener names the watch code.
        EXPECT_EQ(run.caller.why, linkCalls ? "it does not know KX_LINK_KEY" : "it does not know the watch code");
        EXPECT_EQ(run.listener.why, linkCalls ? "it does not know the watch code" : "it does not know KX_LINK_KEY");
    }
}

}  // namespace
}  // namespace kx
