#include <gtest/gtest.h>

#include <string>

#include "menu/meet_code.h"
#include "menu/menu_state.h"
#include "platform/port/meet_setting.h"

namespace kx::menu {
namespace {

struct CodeCase {
    const char* text;
    bool taken;
    uint32_t room;
    const char* digits;
};

TEST(MenuMeet, TheCodeIsTheRoomAndTheSixDigits) {
    const CodeCase cases[] = {
        {"7-482913", true, 7, "482913"},
        {"  123456789-000001 ", true, 123456789, "000001"},
        {"482913", false, 0, ""},            // the digits alone: the direct way's code
        {"-482913", false, 0, ""},
        {"07-482913", false, 0, ""},         // no room number starts with 0
        {"0-482913", false, 0, ""},
        {"1234567890-482913", false, 0, ""}, // longer than any room number
        {"7-48291", false, 0, ""},
        {"7-4829134", false, 0, ""},
        {"7-48a913", false, 0, ""},
        {"7 482913", false, 0, ""},
        {"7--482913", false, 0, ""},
        {"+7-482913", false, 0, ""},
    };
    for (const CodeCase& c : cases) {
        RoomCode code;
        EXPECT_EQ(ParseRoomCode(c.text, code), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(code.room, c.room) << c.text;
            EXPECT_EQ(code.digits, c.digits) << c.text;
            RoomCode again;
            EXPECT_TRUE(ParseRoomCode(RoomCodeText(code.room, code.digits), again));
            EXPECT_EQ(again.room, code.room);
        }
    }
}

TEST(MenuMeet, TheServerIsTheOptionsThenTheEnvironmentsUnlessTheDirectWayIsAsked) {
    struct Case {
        bool optionGiven;
        const char* option;
        const char* environment;
        bool directAsked;
        const char* chosen;
    } cases[] = {
        {false, "", nullptr, false, ""},
        {false, "", "meet.example:8080", false, "meet.example:8080"},
        {false, "", "meet.example:8080", true, ""},  // --address or --listen: direct
        {true, "127.0.0.1:9", "meet.example:8080", false, "127.0.0.1:9"},
        {true, "", "meet.example:8080", false, ""},  // --server "": direct
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChosenServer(c.optionGiven, c.option, c.environment, c.directAsked), c.chosen)
            << c.option << " / " << (c.environment != nullptr ? c.environment : "(unset)");
    }
    EXPECT_TRUE(IsServerAddress("meet.example:8080"));
    EXPECT_TRUE(IsServerAddress("[::1]:8080"));
    EXPECT_FALSE(IsServerAddress("meet.example"));  // no port to guess
    EXPECT_FALSE(IsServerAddress("::1:8080"));
    EXPECT_FALSE(IsServerAddress("meet.example:0"));
}

// Through a server the join screen takes only the code, the room's with
// the digits, and plays once it is one.
TEST(MenuMeet, TheJoinScreenThroughAServerTakesTheRoomCode) {
    Menu m;
    m.server = "kx.example.org:8080";
    m.screen = Screen::Join;
    for (const char c : std::string("7-48x2913")) {
        MenuType(m, c);
    }
    EXPECT_EQ(m.joinCode, "7-482913");
    EXPECT_TRUE(m.joinAddress.empty()) << "no address is asked for";
    MenuInput(m, Input::Up);
    EXPECT_EQ(m.joinField, 1);
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::Play);
    m.joinCode = "482913";
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::None);
    EXPECT_NE(m.hint.find("7-482913"), std::string::npos) << m.hint;
    EXPECT_EQ(m.screen, Screen::Join);
}

// Down on that screen makes the code a watch code: Enter then watches the
// friend's match; Up goes back to joining it.
TEST(MenuMeet, TheJoinScreenThroughAServerWatchesWithAWatchCode) {
    Menu m;
    m.server = "kx.example.org:8080";
    m.screen = Screen::Join;
    m.joinCode = "7-915204";
    MenuInput(m, Input::Down);
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::WatchLive);
    m.joinCode = "915204";
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::None);
    EXPECT_NE(m.hint.find("watch code"), std::string::npos) << m.hint;
    m.joinCode = "7-915204";
    MenuInput(m, Input::Up);
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::Play);
    // The direct way has no watching: Down is the code field.
    m.server.clear();
    m.joinAddress = "10.0.0.2";
    m.joinCode = "915204";
    MenuInput(m, Input::Down);
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::Play);
}

const char kTicket[] = "0123456789abcdef0123456789abcdef";

TEST(MenuMeet, KxsMeetingSettingNamesTheSideTheRoomAndTheTicket) {
    for (const bool host : {true, false}) {
        MeetingAsk ask;
        bool asHost = !host;
        std::string why;
        ASSERT_TRUE(ParseMeetSetting("127.0.0.1:8080", MeetSetting(host, 42, kTicket), ask, asHost, why)) << why;
        EXPECT_EQ(asHost, host);
        EXPECT_EQ(ask.kind, host ? MeetingKind::HostLane : MeetingKind::JoinLane);
        EXPECT_EQ(ask.server, "127.0.0.1:8080");
        EXPECT_EQ(ask.room, 42u);
        EXPECT_EQ(ask.ticket, kTicket);
        EXPECT_EQ(ask.lane, kGameLane);
    }
}

TEST(MenuMeet, AMeetingSettingThatIsNotOneIsRefused) {
    const std::string ticket = kTicket;
    const std::string bad[] = {
        "",
        "watch 42 " + ticket,
        "host 0 " + ticket,
        "host 042 " + ticket,
        "host 1234567890 " + ticket,
        "host 42",
        "host 42 0123",                     // too short to be a ticket
        "host 42 " + ticket + " 1",         // the lane is kx's own
        "host 42 " + std::string(32, 'G'),  // not hex
        "host -4 " + ticket,
    };
    for (const std::string& text : bad) {
        MeetingAsk ask;
        bool host = false;
        std::string why;
        EXPECT_FALSE(ParseMeetSetting("127.0.0.1:8080", text, ask, host, why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    MeetingAsk ask;
    bool host = false;
    std::string why;
    EXPECT_FALSE(ParseMeetSetting("nowhere", "host 42 " + ticket, ask, host, why));
    EXPECT_NE(why.find("meet:HOST:PORT"), std::string::npos) << why;
}

}  // namespace
}  // namespace kx::menu
