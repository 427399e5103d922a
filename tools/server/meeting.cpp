#include "meeting.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <deque>

#include "opening.h"
#include "pace.h"
#include "watching.h"

namespace kx::meet {

namespace asio = boost::asio;

enum class MeetingState { Opening, Waiting, Relaying, Closed };

struct Meeting : std::enable_shared_from_this<Meeting> {
    Meeting(Server& s, std::unique_ptr<Conduit> c, AddressSlot a)
        : server(s), conduit(std::move(c)), slot(std::move(a)), timer(s.io), writeTimer(s.io) {}

    struct Out {
        std::string line;  // an answer, or else
        std::string_view bytes;
        bool isLine = false;
        std::function<void()> after;
    };

    Server& server;
    std::unique_ptr<Conduit> conduit;
    AddressSlot slot;
    EndId id = 0;
    MeetingState state = MeetingState::Opening;
    uint32_t room = 0;
    int lane = -1;
    // Each end of a pair holds the other, as one whose client sends no
    // more has no read of its own in flight to keep it; Close lets go.
    std::shared_ptr<Meeting> partner;
    asio::steady_timer timer;       // the opening's deadline, then the pace's waits
    asio::steady_timer writeTimer;  // a write that never ends
    std::deque<Out> out;
    bool writing = false;
    bool closeWhenWritten = false;
    bool endWhenWritten = false;  // the partner sends no more
    bool readEnded = false;
    bool sendEnded = false;
    Pace pace;

    void Start() {
        id = server.nextEnd++;
        server.ends[id] = weak_from_this();
        pace = StartPace(server.options.paceBytesPerSecond, server.options.paceBurstBytes, NowMs());
        timer.expires_after(std::chrono::milliseconds(server.options.openingMs));
        timer.async_wait([self = shared_from_this()](ErrorCode ec) {
            if (!ec && self->state == MeetingState::Opening) {
                self->Close();
            }
        });
        conduit->ReadOpening([self = shared_from_this()](ErrorCode ec, std::string line) { self->Opened(ec, line); });
    }

    void Opened(ErrorCode ec, const std::string& line) {
        if (state != MeetingState::Opening) {
            return;
        }
        if (ec) {
            // A WebSocket's too long a message is refused by its own close.
            if (ec == asio::error::message_size) {
                Refuse(MeetError::Bad);
            } else {
                Close();
            }
            return;
        }
        timer.cancel();
        Opening opening;
        MeetError error = ParseOpening(line, opening);
        if (error != MeetError::None) {
            Refuse(error);
            return;
        }
        MeetOutcome outcome = Meet(server.table, opening, id, slot.address, NowMs());
        if (outcome.error != MeetError::None) {
            Refuse(outcome.error);
            return;
        }
        if (opening.kind == OpeningKind::WatchSource || opening.kind == OpeningKind::WatchRoom) {
            // The watch lane's ends are carried by their own kind of connection.
            state = MeetingState::Closed;
            server.ends.erase(id);
            StartWatching(server, std::move(conduit), std::move(slot), id, outcome,
                          opening.kind == OpeningKind::WatchSource);
            return;
        }
        room = outcome.room;
        lane = outcome.lane;
        std::string answer;
        switch (opening.kind) {
            case OpeningKind::HostRoom:
                answer = "ROOM " + std::to_string(room) + " " + outcome.ticket;
                break;
            case OpeningKind::JoinRoom: answer = "PAIRED " + outcome.ticket; break;
            default: answer = outcome.partner != 0 ? "PAIRED" : "WAIT"; break;
        }
        if (outcome.partner == 0) {
            state = MeetingState::Waiting;
            QueueLine(answer);
            Read();
            if (opening.kind == OpeningKind::WatchProve) {
                TellSourceLine(server, outcome.asked, "PROVE " + outcome.ticket);
            }
            return;
        }
        auto found = server.ends.find(outcome.partner);
        std::shared_ptr<Meeting> other = found == server.ends.end() ? nullptr : found->second.lock();
        if (!other || other->state != MeetingState::Waiting) {
            Refuse(MeetError::Expired);
            return;
        }
        state = MeetingState::Relaying;
        other->state = MeetingState::Relaying;
        partner = other;
        other->partner = shared_from_this();
        other->QueueLine("PAIRED");
        QueueLine(answer);
        Read();
    }

    void Refuse(MeetError error) {
        if (state == MeetingState::Closed) {
            return;
        }
        Leave();
        state = MeetingState::Waiting;  // until the answer is out
        closeWhenWritten = true;
        QueueLine(std::string("ERROR ") + ErrorWord(error));
    }

    void Read() {
        conduit->ReadSome([self = shared_from_this()](ErrorCode ec, std::string_view bytes) { self->Got(ec, bytes); });
    }

    void Got(ErrorCode ec, std::string_view bytes) {
        if (state == MeetingState::Closed) {
            return;
        }
        if ((ec == asio::error::eof || ec == boost::beast::websocket::error::closed) &&
            state == MeetingState::Relaying) {
            // The client sends no more; what the partner sends still goes
            // to it, and the partner learns of the end after its last bytes.
            readEnded = true;
            if (auto other = partner) {
                other->endWhenWritten = true;
                other->Pump();
            }
            IfBothEnded();
            return;
        }
        if (ec) {
            Close();
            return;
        }
        if (state != MeetingState::Relaying) {
            if (!closeWhenWritten) {
                Refuse(MeetError::Early);
            }
            return;
        }
        auto other = partner;
        if (!other || other->state != MeetingState::Relaying) {
            Close();
            return;
        }
        int64_t now = NowMs();
        Carried(server.table, room, bytes.size(), now);
        SpendPace(pace, bytes.size(), now);
        other->QueueBytes(bytes, [self = shared_from_this()] { self->ReadWhenPaced(); });
    }

    // An end that sends faster than its pace is read later, not dropped:
    // TCP's own flow control holds the rest at its side.
    void ReadWhenPaced() {
        if (state != MeetingState::Relaying) {
            return;
        }
        int64_t waitMs = PaceWaitMs(pace, NowMs());
        if (waitMs == 0) {
            Read();
            return;
        }
        timer.expires_after(std::chrono::milliseconds(waitMs));
        timer.async_wait([self = shared_from_this()](ErrorCode ec) {
            if (!ec) {
                self->ReadWhenPaced();
            }
        });
    }

    void QueueLine(const std::string& line) {
        Out o;
        o.line = line;
        o.isLine = true;
        out.push_back(std::move(o));
        Pump();
    }

    void QueueBytes(std::string_view bytes, std::function<void()> after) {
        Out o;
        o.bytes = bytes;
        o.after = std::move(after);
        out.push_back(std::move(o));
        Pump();
    }

    void Pump() {
        if (writing || state == MeetingState::Closed) {
            return;
        }
        if (out.empty()) {
            if (closeWhenWritten) {
                Close();
            } else if (endWhenWritten && !sendEnded) {
                sendEnded = true;
                conduit->EndSending();
                IfBothEnded();
            }
            return;
        }
        writing = true;
        writeTimer.expires_after(std::chrono::milliseconds(server.options.writeMs));
        writeTimer.async_wait([self = shared_from_this()](ErrorCode ec) {
            if (!ec && self->writing) {
                self->Close();
            }
        });
        auto done = [self = shared_from_this()](ErrorCode ec) { self->Written(ec); };
        if (out.front().isLine) {
            conduit->WriteLine(out.front().line, done);
        } else {
            conduit->WriteBytes(out.front().bytes, done);
        }
    }

    void Written(ErrorCode ec) {
        writing = false;
        writeTimer.cancel();
        if (state == MeetingState::Closed) {
            return;
        }
        if (ec) {
            Close();
            return;
        }
        std::function<void()> after = std::move(out.front().after);
        out.pop_front();
        if (after) {
            after();
        }
        Pump();
    }

    // Both ways are over: nothing unread is left to make the close a reset.
    void IfBothEnded() {
        if (readEnded && sendEnded) {
            Close();
        }
    }

    // Gives up this end's place in its room.
    void Leave() {
        if (room != 0) {
            EndGone(server.table, room, lane, id, NowMs());
            room = 0;
        }
    }

    // The partner's last bytes go out first, then this end closes too.
    void PartnerGone() {
        if (state == MeetingState::Closed) {
            return;
        }
        Leave();
        closeWhenWritten = true;
        state = MeetingState::Waiting;
        Pump();
    }

    void Close() {
        if (state == MeetingState::Closed) {
            return;
        }
        Leave();
        state = MeetingState::Closed;
        timer.cancel();
        writeTimer.cancel();
        conduit->Close();
        server.ends.erase(id);
        out.clear();
        if (auto other = partner) {
            other->PartnerGone();
        }
        partner.reset();
        if (server.stopping && server.ends.empty() && server.watchEnds.empty()) {
            server.sweeper.cancel();
            server.stopTimer.cancel();
        }
    }
};

void StartMeeting(Server& server, std::unique_ptr<Conduit> conduit, AddressSlot slot) {
    auto meeting = std::make_shared<Meeting>(server, std::move(conduit), std::move(slot));
    meeting->Start();
}

void DrainMeetings(Server& server) {
    std::vector<std::shared_ptr<Meeting>> waiting;
    for (auto& [id, weak] : server.ends) {
        if (auto meeting = weak.lock(); meeting && meeting->state != MeetingState::Relaying) {
            waiting.push_back(meeting);
        }
    }
    for (auto& meeting : waiting) {
        if (meeting->state == MeetingState::Opening) {
            meeting->Close();
        } else if (!meeting->closeWhenWritten) {
            meeting->Refuse(MeetError::Closing);
        }
    }
}

void CloseMeetings(Server& server) {
    CloseLivingEnds(server.ends);
    CloseAllWatching(server);
}

void CloseEnd(Server& server, EndId id) {
    if (CloseWatching(server, id)) {
        return;
    }
    auto it = server.ends.find(id);
    if (it != server.ends.end()) {
        if (auto meeting = it->second.lock()) {
            // Nothing may be added to a stream already carried.
            if (meeting->state == MeetingState::Relaying) {
                meeting->Close();
            } else {
                meeting->Refuse(MeetError::Expired);
            }
        }
    }
}

}  // namespace kx::meet
