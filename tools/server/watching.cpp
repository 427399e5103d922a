/*
 * Runs one connection of the watch lane, either a room's source or one of its watchers. Bytes read
 * from a source go through FeedWatchers into the room's stream, and the room's watchers are then
 * pumped to write what they have not yet been given. Pump picks the next write and Written calls
 * it again, so a connection has one write out at a time. Connections find each other by id through
 * server.watchEnds, while the room table holds who is in which room and how far each has come.
 */
#include "watching.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <deque>

#include "pace.h"

namespace kx::meet {

namespace asio = boost::asio;

// The map holds this weakly; the handlers of pending reads, writes and timers own it, so it must
// be made by make_shared and goes once the last handler has run.
struct Watching : std::enable_shared_from_this<Watching> {
    Watching(Server& s, std::unique_ptr<Conduit> c, AddressSlot a, EndId i, uint32_t r, bool src,
             std::shared_ptr<WatchStream> st)
        : server(s), conduit(std::move(c)), slot(std::move(a)), id(i), room(r), source(src),
          stream(std::move(st)), timer(s.io), writeTimer(s.io) {}

    Server& server;
    std::unique_ptr<Conduit> conduit;
    AddressSlot slot;
    EndId id;
    uint32_t room;  // 0 once this end left its room
    bool source;
    // Held here too, so that a write in flight outlives the room's hold.
    std::shared_ptr<WatchStream> stream;
    asio::steady_timer timer;       // the pace's waits
    asio::steady_timer writeTimer;  // a write that never ends
    Pace pace;
    // The front line stays queued until Written removes it; adding behind it in a deque does not
    // move it.
    std::deque<std::string> lines;
    bool writing = false;
    // These flags are never taken back: closeWhenWritten refuses new lines but lets queued ones
    // out, sendEnded stops writing while reading goes on, and closed stops both.
    bool closed = false;
    bool closeWhenWritten = false;
    bool sendEnded = false;
    WatchEnd ending = WatchEnd::None;
    // -1 matches no real count, so a first count is always news.
    int toldWatchers = -1;

    void Start(const std::string& answer) {
        server.watchEnds[id] = weak_from_this();
        pace = StartPace(server.options.paceBytesPerSecond, server.options.paceBurstBytes, NowMs());
        lines.push_back(answer);
        Pump();
        Read();
    }

    void Read() {
        conduit->ReadSome([self = shared_from_this()](ErrorCode ec, std::string_view bytes) { self->Got(ec, bytes); });
    }

    void Got(ErrorCode ec, std::string_view bytes) {
        if (closed) {
            return;
        }
        if (ec) {
            Close();
            return;
        }
        int64_t now = NowMs();
        // Spent before the next read is asked for, so a large read delays the one after it.
        SpendPace(pace, bytes.size(), now);
        if (source && room != 0) {
            Fed fed = FeedWatchers(server.table, room, bytes, now);
            // Those too far behind leave the room first, so the waking below does not hand them
            // more of the stream.
            for (EndId behind : fed.behind) {
                EndWatcher(server, behind, WatchEnd::Behind);
            }
            WakeWatchers(server, room);
            if (fed.full) {
                // Its watchers end after the last byte kept; the source at
                // once, and what it still sends is read to its end, so that
                // the closing is no reset that loses the line.
                End(WatchEnd::Full);
            }
        }
        // A watcher's bytes are read only to learn of its end, and go nowhere.
        ReadWhenPaced();
    }

    void ReadWhenPaced() {
        // Asked again after each wait, so reading resumes only when the pace says zero.
        int64_t waitMs = PaceWaitMs(pace, NowMs());
        if (waitMs == 0) {
            Read();
            return;
        }
        timer.expires_after(std::chrono::milliseconds(waitMs));
        timer.async_wait([self = shared_from_this()](ErrorCode ec) {
            if (!ec && !self->closed) {
                self->ReadWhenPaced();
            }
        });
    }

    void TellWatchers(int count) {
        if (count != toldWatchers && !closeWhenWritten) {
            toldWatchers = count;
            lines.push_back("WATCHERS " + std::to_string(count));
            Pump();
        }
    }

    void Say(const std::string& line) {
        if (!closeWhenWritten) {
            lines.push_back(line);
            Pump();
        }
    }

    // The stream ends for this end with its word, after what is being written.
    void End(WatchEnd why) {
        if (closed || closeWhenWritten) {
            return;
        }
        // Leaving sets room to 0, so Pump takes no more stream bytes and the END line follows
        // directly on the write in flight.
        Leave();
        ending = why;
        lines.push_back(std::string("END ") + WatchEndWord(why));
        closeWhenWritten = true;
        Pump();
    }

    void Pump() {
        // A call during a write may simply return, because Written pumps again when that write is
        // done.
        if (writing || closed || sendEnded) {
            return;
        }
        auto done = [self = shared_from_this()](ErrorCode ec, size_t bytes) { self->Written(ec, bytes); };
        // Lines go before stream bytes, so a watcher's opening answer precedes the stream and its
        // END line cuts in ahead of bytes not yet written.
        if (!lines.empty()) {
            StartWrite();
            conduit->WriteLine(lines.front(), [done](ErrorCode ec) { done(ec, 0); });
            return;
        }
        if (closeWhenWritten) {
            // A source may still be sending, so it only stops writing here and keeps reading; a
            // watcher is closed outright.
            if (source) {
                EndSending();
            } else {
                Close();
            }
            return;
        }
        if (source) {
            return;
        }
        std::string_view next = room != 0 ? WatchNext(server.table, room, id) : std::string_view();
        if (!next.empty()) {
            StartWrite();
            // The size is never 0 here, which lets Written tell stream bytes from a line, reported
            // as 0.
            conduit->WriteBytes(next, [done, n = next.size()](ErrorCode ec) { done(ec, n); });
            return;
        }
        // Reached only when nothing is left to hand out, so a watcher gets the kept bytes in full
        // before it learns of the end.
        if (stream->ended) {
            if (stream->full) {
                End(WatchEnd::Full);
                return;
            }
            // The whole stream is out: the watcher learns its end by the
            // connection's.
            EndSending();
        }
    }

    // Closed once the other side closes too, or after the write's time.
    void EndSending() {
        // Stops Pump for good, which leaves writeTimer free to bound the wait for the other side;
        // the read still pending closes this end when it fails.
        sendEnded = true;
        conduit->EndSending();
        writeTimer.expires_after(std::chrono::milliseconds(server.options.writeMs));
        writeTimer.async_wait([self = shared_from_this()](ErrorCode ec) {
            if (!ec) {
                self->Close();
            }
        });
    }

    void StartWrite() {
        writing = true;
        writeTimer.expires_after(std::chrono::milliseconds(server.options.writeMs));
        writeTimer.async_wait([self = shared_from_this()](ErrorCode ec) {
            // Cancelling the timer or setting it anew ends the old wait with an error, so a write
            // done in time closes nothing.
            if (!ec && self->writing) {
                self->Close();
            }
        });
    }

    void Written(ErrorCode ec, size_t bytes) {
        writing = false;
        // Cancelled before Pump below, which may set the same timer for the next write.
        writeTimer.cancel();
        if (closed) {
            return;
        }
        if (ec) {
            Close();
            return;
        }
        if (bytes == 0) {
            // Counted only after a successful write, and not once this end has left its room,
            // where it no longer has a place to advance.
            lines.pop_front();
        } else if (room != 0) {
            WatchWritten(server.table, room, id, bytes);
        }
        Pump();
    }

    void Leave() {
        if (room == 0) {
            return;
        }
        uint32_t was = room;
        // Cleared before the others are told, since telling them can lead back here; a second call
        // then does nothing.
        room = 0;
        EndGone(server.table, was, kWatchLane, id, NowMs());
        if (source) {
            WakeWatchers(server, was);
        } else {
            TellSource(server, was);
        }
    }

    void Close() {
        if (closed) {
            return;
        }
        // Done while the id is still in watchEnds; a source's watchers are pumped from here and
        // may write on after it is gone.
        Leave();
        closed = true;
        timer.cancel();
        writeTimer.cancel();
        conduit->Close();
        server.watchEnds.erase(id);
        // Checked after the erase, so the last connection to go during a stop does not count
        // itself and cancels the server's remaining timers.
        if (server.stopping && server.ends.empty() && server.watchEnds.empty()) {
            server.sweeper.cancel();
            server.stopTimer.cancel();
        }
    }

    static std::shared_ptr<Watching> Find(Server& server, EndId id) {
        auto it = server.watchEnds.find(id);
        return it == server.watchEnds.end() ? nullptr : it->second.lock();
    }

    static void EndWatcher(Server& server, EndId id, WatchEnd why) {
        if (auto w = Find(server, id)) {
            w->End(why);
        }
    }

    static void WakeWatchers(Server& server, uint32_t room) {
        auto it = server.table.rooms.find(room);
        if (it == server.table.rooms.end()) {
            return;
        }
        // Ids are copied first because Pump can end a watcher, which takes it out of the room
        // while the list would still be walked. Each is looked up anew, as an earlier one may have
        // closed it.
        std::vector<EndId> ids;
        for (const Watcher& w : it->second.watch.watchers) {
            ids.push_back(w.end);
        }
        for (EndId id : ids) {
            if (auto w = Find(server, id)) {
                w->Pump();
            }
        }
    }

    static void TellSource(Server& server, uint32_t room) {
        auto [sourceId, count] = WatchSource(server.table, room);
        if (auto s = Find(server, sourceId)) {
            s->TellWatchers(count);
        }
    }
};

void StartWatching(Server& server, std::unique_ptr<Conduit> conduit, AddressSlot slot, EndId id,
                   const MeetOutcome& outcome, bool source) {
    auto w = std::make_shared<Watching>(server, std::move(conduit), std::move(slot), id, outcome.room, source,
                                        outcome.stream);
    if (source) {
        // The opening line already gives this count: after "WATCHERS 3", another 3 is not sent,
        // but a 4 is.
        w->toldWatchers = outcome.watchers;
        w->Start("WATCHERS " + std::to_string(outcome.watchers));
    } else {
        w->Start("WATCHING");
        Watching::TellSource(server, outcome.room);
    }
}

void TellSourceLine(Server& server, EndId source, const std::string& line) {
    // An id may belong to a watcher, which must not get a source's line.
    if (auto s = Watching::Find(server, source); s && s->source) {
        s->Say(line);
    }
}

bool CloseWatching(Server& server, EndId id) {
    if (auto w = Watching::Find(server, id)) {
        // Closes without an END line and drops queued lines; End is the way that tells the other
        // side why.
        w->Close();
        return true;
    }
    return false;
}

void CloseAllWatching(Server& server) {
    CloseLivingEnds(server.watchEnds);
}

}  // namespace kx::meet
