// The page's side of the meeting without a browser: where it meets, what
// it says first, what it makes of the server's answers and of a typed
// code, and the bytes the link reads after the pairing.

#include <gtest/gtest.h>

#include <string>

#include "platform/port/page_meeting.h"

namespace kx {
namespace {

TEST(MeetingSocketUrl, MeetsOnTheServerThatServedThePage) {
    struct Case {
        const char* page;
        const char* socket;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/", "ws://127.0.0.1:8080/meet"},
        {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/meet"},
        {"https://kx.example.org/", "wss://kx.example.org/meet"},
        {"https://kx.example.org/games/kx/index.html?x=1#top", "wss://kx.example.org/meet"},
        {"http://[::1]:9000/index.html", "ws://[::1]:9000/meet"},
        {"http://someone:secret@kx.example.org/", "ws://kx.example.org/meet"},
        {"file:///home/someone/site/index.html", ""},
        {"http:///index.html", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeetingSocketUrl(c.page), c.socket) << c.page;
    }
}

TEST(MeetingOpening, SaysWhatTheServerReads) {
    EXPECT_EQ(MeetingOpeningText({PageMeetingKind::HostRoom, 0, "", 0}), "KX-MEET 1 HOST");
    EXPECT_EQ(MeetingOpeningText({PageMeetingKind::JoinRoom, 7, "", 0}), "KX-MEET 1 JOIN 7");
    EXPECT_EQ(MeetingOpeningText({PageMeetingKind::HostLane, 7, "ab12", 1}), "KX-MEET 1 HOST 7 ab12 1");
    EXPECT_EQ(MeetingOpeningText({PageMeetingKind::JoinLane, 123456, "cd34", 1}), "KX-MEET 1 JOIN 123456 cd34 1");
}

TEST(MeetingAnswer, ReadsEachAnswerAndNothingElse) {
    struct Case {
        const char* text;
        MeetingAnswer::Kind kind;
        uint32_t room;
        const char* ticket;
        const char* word;
    };
    const Case cases[] = {
        {"ROOM 7 0f1e2d3c", MeetingAnswer::kRoom, 7, "0f1e2d3c", ""},
        {"ROOM 999999999 aa", MeetingAnswer::kRoom, 999999999, "aa", ""},
        {"WAIT", MeetingAnswer::kWait, 0, "", ""},
        {"PAIRED", MeetingAnswer::kPaired, 0, "", ""},
        {"PAIRED 99aa", MeetingAnswer::kPaired, 0, "99aa", ""},
        {"PAIRED\n", MeetingAnswer::kPaired, 0, "", ""},
        {"ERROR TAKEN", MeetingAnswer::kRefused, 0, "", "TAKEN"},
        // Not a meeting server's: nothing of it is taken.
        {"ROOM 0 aa", MeetingAnswer::kNotServer, 0, "", ""},
        {"ROOM 07 aa", MeetingAnswer::kNotServer, 0, "", ""},
        {"ROOM 1000000000 aa", MeetingAnswer::kNotServer, 0, "", ""},
        {"ROOM 7", MeetingAnswer::kNotServer, 0, "", ""},
        {"ROOM 7 a b", MeetingAnswer::kNotServer, 0, "", ""},
        {"PAIRED ", MeetingAnswer::kNotServer, 0, "", ""},
        {"ERROR ", MeetingAnswer::kNotServer, 0, "", ""},
        {"ERROR a long sentence", MeetingAnswer::kNotServer, 0, "", ""},
        {"HTTP/1.1 200 OK", MeetingAnswer::kNotServer, 0, "", ""},
        {"", MeetingAnswer::kNotServer, 0, "", ""},
    };
    for (const Case& c : cases) {
        const MeetingAnswer answer = ReadMeetingAnswer(c.text);
        EXPECT_EQ(answer.kind, c.kind) << c.text;
        EXPECT_EQ(answer.room, c.room) << c.text;
        EXPECT_EQ(answer.ticket, c.ticket) << c.text;
        EXPECT_EQ(answer.word, c.word) << c.text;
    }
}

TEST(MatchCode, ReadsWhatAHostReadsOut) {
    struct Case {
        const char* typed;
        bool good;
        uint32_t room;
        const char* digits;
    };
    const Case cases[] = {
        {"7-482913", true, 7, "482913"},
        {"  7-482913 ", true, 7, "482913"},
        {"7 482913", true, 7, "482913"},
        {"123456789-000001", true, 123456789, "000001"},
        {"7-48291", false, 0, ""},
        {"7-4829134", false, 0, ""},
        {"7-48a913", false, 0, ""},
        {"0-482913", false, 0, ""},
        {"-482913", false, 0, ""},
        {"482913", false, 0, ""},
        {"7-", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        uint32_t room = 0;
        std::string digits;
        EXPECT_EQ(ReadMatchCode(c.typed, room, digits), c.good) << c.typed;
        EXPECT_EQ(room, c.room) << c.typed;
        EXPECT_EQ(digits, c.digits) << c.typed;
    }
    uint32_t room = 0;
    std::string digits;
    ASSERT_TRUE(ReadMatchCode(MatchCodeText(31, "007700"), room, digits));
    EXPECT_EQ(room, 31u);
    EXPECT_EQ(digits, "007700");
}

TEST(LinkInbox, GivesEveryByteInOrderThenSaysTheOtherSideIsGone) {
    LinkInbox inbox;
    EXPECT_EQ(InboxNextByte(inbox), -1);
    std::string sent;
    std::string got;
    // Messages of odd sizes, about half read after each: enough for the
    // inbox to let go of what was read while bytes still wait.
    for (int message = 0; message < 300; ++message) {
        std::string bytes;
        for (int i = 0; i < 1 + message % 97; ++i) {
            bytes += static_cast<char>((message * 31 + i) & 0xff);
        }
        InboxAdd(inbox, bytes.data(), bytes.size());
        sent += bytes;
        for (size_t i = 0; i < bytes.size() / 2 + 1; ++i) {
            const int byte = InboxNextByte(inbox);
            ASSERT_GE(byte, 0);
            got += static_cast<char>(byte);
        }
    }
    EXPECT_LT(inbox.bytes.size(), sent.size());
    InboxAdd(inbox, "\x80", 1);
    sent += '\x80';
    inbox.closed = true;
    for (int byte = InboxNextByte(inbox); byte >= 0; byte = InboxNextByte(inbox)) {
        got += static_cast<char>(byte);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(InboxNextByte(inbox), -2);
}

}  // namespace
}  // namespace kx
