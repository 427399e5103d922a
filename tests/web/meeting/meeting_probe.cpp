// The page's way through kx-server's meeting, in a browser: a host and a
// joiner in one page open a room and meet in it, the front-ends' talk goes
// plain and then sealed (a file longer than one WebSocket message), lane 1
// carries the game's link bytes both ways, and a side that hangs up is
// seen as gone. Each check prints "ok ..." or "FAIL ..." on the console,
// then "done".

#include <cstdio>
#include <string>

#include "menu/link_connection.h"
#include "platform/port/code_proof.h"
#include "platform/web/web_page.h"

#include "probe_checks.h"

namespace {

using kx::PageMeetingKind;
using kx::web::PageMeetStatus;
using probe::Check;
using probe::Open;

// Plays both ends of lane 0 on one thread, so each send has to finish before the matching read on
// the other end starts.
void Talk(kx::web::PageMeeting& host, kx::web::PageMeeting& joiner) {
    kx::menu::Connection h(kx::web::PageMeetingRelease(host), "the joining side");
    kx::menu::Connection j(kx::web::PageMeetingRelease(joiner), "the host");
    std::string why;
    std::string line;
    Check(kx::menu::SendLine(j, "KX-MENU 3", why) && kx::menu::ReadLine(h, line, why) && line == "KX-MENU 3",
          "a plain line of the talk", why);

    // The proof's values pass directly between the two structs, not over the connections. The
    // order matters: AnswerProof fills the host share that CallerTag needs, and HostChecks takes
    // that tag and yields the one CallerChecks verifies.
    kx::CodeProof caller;
    kx::CodeProof hostProof;
    kx::OpenProof(caller, "482913", "kx-menu 3", kx::FreshDraw());
    uint8_t callerTag[kx::kProofTagBytes];
    uint8_t hostTag[kx::kProofTagBytes];
    const bool proved = kx::AnswerProof(hostProof, "482913", "kx-menu 3", caller.callId, caller.callerShare,
                                        kx::FreshDraw()) &&
                        kx::CallerTag(caller, hostProof.hostShare, callerTag) &&
                        kx::HostChecks(hostProof, callerTag, hostTag) && kx::CallerChecks(caller, hostTag);
    // Each end seals with its own side of the proof, and both must have started before the next
    // line is sent.
    Check(proved && kx::menu::StartSealing(h, hostProof, why) && kx::menu::StartSealing(j, caller, why),
          "the proof and the seal start", why);
    std::string file;
    for (int i = 0; i < 200000; ++i) {
        // The i / 256 term shifts the pattern by one per 256 bytes: byte 0 is 0, but byte 256 is
        // 7936 + 1, which is 1 in its low byte. Neighbouring blocks therefore differ, and a
        // dropped or swapped one shows.
        file += static_cast<char>(i * 31 + i / 256);
    }
    std::string bytes;
    const bool sent = kx::menu::SendLine(h, "FILE T.SPR 200000", why) && kx::menu::Send(h, file, why);
    // ReadLine must take no more than the announcing line, or ReadBytes would come up short of the
    // file's 200000 bytes.
    Check(sent && kx::menu::ReadLine(j, line, why) && line == "FILE T.SPR 200000" &&
              kx::menu::ReadBytes(j, file.size(), bytes, why) && bytes == file,
          "a sealed file of 200000 bytes", why);
    h.Close();
    // The expected reason starts with the name j was given for its peer above.
    Check(!kx::menu::ReadLine(j, line, why) && why == "the host hung up", "the talk's end is seen", why);
}

void Link(uint32_t room, const std::string& hostTicket, const std::string& joinerTicket) {
    kx::web::PageMeeting hostLane = Open(PageMeetingKind::HostLane, room, hostTicket, 1);
    kx::web::PageMeeting joinLane = Open(PageMeetingKind::JoinLane, room, joinerTicket, 1);
    kx::web::PageAwaitPartner(hostLane, 5000, nullptr, nullptr);
    Check(hostLane.status == PageMeetStatus::kPaired && joinLane.status == PageMeetStatus::kPaired,
          "lane 1 pairs", hostLane.error + joinLane.error);
    auto host = kx::web::PageMeetingChannel(std::move(hostLane));
    auto joiner = kx::web::PageMeetingChannel(std::move(joinLane));
    std::string sent;
    // Since 7 is odd, the low byte runs through all 256 values before repeating, so every byte
    // value crosses the lane.
    for (int i = 0; i < 3000; ++i) {
        sent += static_cast<char>(i * 7);
    }
    host->Write(sent.data(), sent.size());
    std::string got;
    while (got.size() < sent.size()) {
        // The 2000 ms wait is for each byte, not the whole run; a negative result ends the loop
        // and leaves the comparison below to fail.
        const int byte = joiner->ReadByte(2000);
        if (byte < 0) {
            break;
        }
        got += static_cast<char>(byte);
    }
    Check(got == sent, "the link's bytes reach the joiner whole and in order");
    // The length is given because of the zero byte inside, and 0xff must come back as 255, apart
    // from the negative results.
    joiner->Write("\xff\x00\x7f", 3);
    const int a = host->ReadByte(2000);
    const int b = host->ReadByte(2000);
    const int c = host->ReadByte(2000);
    Check(a == 0xff && b == 0 && c == 0x7f && host->ReadByte(50) == kx::SerialChannel::kNoByte,
          "the link's bytes reach the host, then none");
    joiner.reset();
    Check(host->ReadByte(3000) == kx::SerialChannel::kPeerGone, "a side that hangs up is gone",
          host->GoneReason());
}

}  // namespace

int main() {
    kx::CodeProofReady();
    Check(kx::web::PageMeetingUrl().rfind("ws://", 0) == 0, "the meeting is on the page's own server",
          kx::web::PageMeetingUrl());
    kx::web::PageMeeting host = Open(PageMeetingKind::HostRoom, 0, "", 0);
    Check(host.status == PageMeetStatus::kWaiting && host.room != 0, "a host gets a room", host.error);
    // Tried before the real joiner, so the pairing below also shows that the refusal left the
    // host's room open.
    kx::web::PageMeeting nobody = Open(PageMeetingKind::JoinRoom, host.room + 1000000, "", 0);
    Check(nobody.status == PageMeetStatus::kRefused && nobody.error == "ROOM", "no such room is refused",
          nobody.error);
    kx::web::PageMeeting joiner = Open(PageMeetingKind::JoinRoom, host.room, "", 0);
    Check(joiner.status == PageMeetStatus::kPaired && !joiner.ticket.empty(), "the joiner is paired", joiner.error);
    kx::web::PageAwaitPartner(host, 5000, nullptr, nullptr);
    Check(host.status == PageMeetStatus::kPaired, "the host hears of the joiner", host.error);
    // Copied before Talk releases both meetings, because lane 1 is opened with the same tickets.
    const std::string hostTicket = host.ticket;
    const std::string joinerTicket = joiner.ticket;
    Talk(host, joiner);
    Link(host.room, hostTicket, joinerTicket);
    probe::Done();
    // Failed checks show in the printed count, not in the exit status.
    return 0;
}
