#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "menu/meet_code.h"
#include "menu/menu_keys.h"
#include "menu/menu_state.h"
#include "menu/remembered.h"
#include "platform/port/meet_setting.h"
#include "support/window_keys.h"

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

// The page meets through the server that served it, named as the menu
// names any server: HOST:PORT, the port the scheme's where none is given.
TEST(MenuMeet, ThePagesServerIsTheHostAndPortOfItsMeetingSocket) {
    const std::pair<const char*, const char*> cases[] = {
        {"ws://127.0.0.1:8080/meet", "127.0.0.1:8080"},
        {"wss://kx.example.org/meet", "kx.example.org:443"},
        {"ws://kx.example.org/meet", "kx.example.org:80"},
        {"ws://[::1]:8080/meet", "[::1]:8080"},
        {"wss://[2001:db8::7]/meet", "[2001:db8::7]:443"},
        {"", ""},  // a page no server served
        {"http://127.0.0.1:8080/meet", ""},
        {"ws:///meet", ""},
    };
    for (const auto& [url, server] : cases) {
        EXPECT_EQ(ServerOfMeetingUrl(url), server) << url;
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
    ASSERT_TRUE(m.wayEditing) << "above the code is the line of the way";
    MenuInput(m, Input::Down);
    EXPECT_FALSE(m.wayEditing);
    EXPECT_EQ(m.joinField, 1);
    EXPECT_EQ(m.server, "kx.example.org:8080");
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::Play);
    m.joinCode = "482913";
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::None);
    EXPECT_NE(m.hint.find("7-482913"), std::string::npos) << m.hint;
    EXPECT_EQ(m.screen, Screen::Join);
}

// Down on that screen makes the code a watch code: Enter then watches the
// friend's match; Down again goes back to joining it.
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
    MenuInput(m, Input::Down);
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

// The way of a linked match is chosen on the join screen's top line: what
// is typed there goes nowhere else, and counts only once it is taken.
TEST(MenuWay, TheJoinScreenTakesAServerTypedOnItsTopLine) {
    Menu m;
    m.screen = Screen::Join;
    m.joinAddress = "10.0.0.2";
    MenuInput(m, Input::Up);
    ASSERT_TRUE(m.wayEditing) << "Up from the address";
    Input input{};
    EXPECT_FALSE(InputOfKey(m, KeyPressAt(kPlaceL), input)) << "L is typed, not the league";
    for (const char c : std::string("127.0.0.1:8 080")) {
        MenuType(m, c);
    }
    EXPECT_EQ(m.serverEntry, "127.0.0.1:8080");
    EXPECT_EQ(m.joinAddress, "10.0.0.2");
    EXPECT_TRUE(m.server.empty()) << "not taken yet";
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::None);
    EXPECT_EQ(m.server, "127.0.0.1:8080");
    EXPECT_FALSE(m.wayEditing);
    EXPECT_EQ(m.joinField, 1) << "on to the code, the only field left";
    for (const char c : std::string("7-482913")) {
        MenuType(m, c);
    }
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::Play);
}

// What a line of the way being changed ends as, key by key.
TEST(MenuWay, TheLineOfTheWayIsTakenOnlyWhenItNamesAServer) {
    struct Case {
        const char* server;  // in use before
        const char* entry;   // kept from before
        std::vector<Input> keys;
        const char* typed;
        Input end;
        const char* taken;  // the server in use after
        bool stillEditing;
    } cases[] = {
        {"", "", {}, "kx.example:8080", Input::Accept, "kx.example:8080", false},
        {"", "", {}, "kx.example", Input::Accept, "", true},  // no port: refused with why
        {"", "", {}, "::1:8080", Input::Down, "", true},
        {"", "kx.example:8080", {Input::Right}, "", Input::Accept, "kx.example:8080", false},  // the one kept
        {"kx.example:8080", "kx.example:8080", {Input::Left}, "", Input::Accept, "", false},
        {"kx.example:8080", "kx.example:8080", {}, "", Input::Back, "kx.example:8080", false},
        // Half erased: refused, the way in use stays; erased to nothing,
        // and once more: the direct way.
        {"kx.example:8", "kx.example:8", {Input::Erase}, "", Input::Accept, "kx.example:8", true},
        {"a:8", "a:8", {Input::Erase, Input::Erase, Input::Erase, Input::Erase}, "", Input::Accept, "", false},
        // Typed over the direct way, the kept server starts afresh.
        {"", "old.example:1", {}, "[::1]:9", Input::Accept, "[::1]:9", false},
    };
    for (const Case& c : cases) {
        for (const Screen screen : {Screen::Join, Screen::Host}) {
            Menu m;
            m.screen = screen;
            m.server = c.server;
            m.serverEntry = c.entry;
            m.joinField = m.server.empty() ? 0 : 1;
            MenuInput(m, Input::Up);
            ASSERT_TRUE(m.wayEditing);
            for (const Input key : c.keys) {
                MenuInput(m, key);
            }
            for (const char* t = c.typed; *t != '\0'; ++t) {
                MenuType(m, *t);
            }
            const Action action = MenuInput(m, c.end);
            const std::string where = std::string(c.entry) + " + " + c.typed + (screen == Screen::Host ? " (host)" : "");
            EXPECT_EQ(m.server, c.taken) << where;
            EXPECT_EQ(m.wayEditing, c.stillEditing) << where;
            EXPECT_EQ(!m.hint.empty(), c.stillEditing) << where << ": " << m.hint;
            // The host offers its match again only when the way changed.
            const bool again = screen == Screen::Host && std::string(c.server) != c.taken;
            EXPECT_EQ(action, again ? Action::Play : Action::None) << where;
            const bool left = screen == Screen::Join && c.end == Input::Back;
            EXPECT_EQ(m.screen, left ? Screen::Mode : screen) << where;
        }
    }
}

// A pad has no Up on the join screen (it steps characters): Left on an
// empty field goes up a line, to the way, where a step shows the server kept.
TEST(MenuWay, APadReachesTheLineOfTheWayByLeftOnEmptyFields) {
    Menu m;
    m.screen = Screen::Join;
    m.serverEntry = "kx.example:8080";
    m.joinField = 1;
    MenuInput(m, Input::CharErase);
    EXPECT_EQ(m.joinField, 0) << "from the empty code to the address";
    EXPECT_FALSE(m.wayEditing);
    MenuInput(m, Input::CharErase);
    ASSERT_TRUE(m.wayEditing) << "from the empty address to the way";
    MenuInput(m, Input::CharNext);
    EXPECT_TRUE(m.wayThroughServer);
    EXPECT_EQ(m.serverEntry, "kx.example:8080") << "the first step shows it, changing nothing";
    EXPECT_EQ(MenuInput(m, Input::Accept), Action::None);
    EXPECT_EQ(m.server, "kx.example:8080");
    EXPECT_EQ(m.joinField, 1);
    MenuInput(m, Input::CharErase);
    EXPECT_TRUE(m.wayEditing) << "through a server the code's line above is the way";
}

// On the host screen Esc on the line leaves the line, not the waiting;
// a page has no line of the way.
TEST(MenuWay, TheHostScreensLineIsLeftByEscAndAbsentOnAPage) {
    Menu m;
    m.screen = Screen::Host;
    EXPECT_FALSE(TakesText(m)) << "the host screen's keys are the menu's";
    MenuInput(m, Input::Up);
    EXPECT_TRUE(TakesText(m));
    MenuInput(m, Input::Back);
    EXPECT_EQ(m.screen, Screen::Host);
    MenuInput(m, Input::Back);
    EXPECT_EQ(m.screen, Screen::Arena);
    Menu page;
    page.inPage = true;
    for (const Screen screen : {Screen::Host, Screen::Join}) {
        page.screen = screen;
        MenuInput(page, Input::Up);
        EXPECT_FALSE(page.wayEditing);
    }
}

TEST(MenuWay, TheWayIsRememberedWithAServerThatIsOne) {
    struct Case {
        const char* text;
        const char* server;
        bool through;
    } cases[] = {
        {"server=kx.example:8080\nthrough=server\n", "kx.example:8080", true},
        {"server=kx.example:8080\nthrough=direct\n", "kx.example:8080", false},
        {"server=kx.example\nthrough=server\n", "kept", false},
        {"through=server\n", "kept", false},
    };
    for (const Case& c : cases) {
        std::string server = "kept";
        bool through = false;
        ApplyWay(c.text, server, through);
        EXPECT_EQ(server, c.server) << c.text;
        EXPECT_EQ(through, c.through) << c.text;
    }
    std::string server;
    bool through = false;
    ApplyWay(EncodeRemembered(MatchSettings{}, "10.0.0.2") + EncodeWay("[::1]:8080", true), server, through);
    EXPECT_EQ(server, "[::1]:8080");
    EXPECT_TRUE(through);
}

}  // namespace
}  // namespace kx::menu
