// How many linked matches one kx-server process carries on one core: it
// starts kx-server pinned to one CPU, opens N matches (two native ends
// each, on lane 1's kind of pairing), and has every end send a 20-byte line
// 18.2 times a second, as a match does. Each line carries the time it was
// sent; the delay to its arrival is the server's added delay plus the
// loopback's, which a direct pair of sockets measures alone beside it.
//   kx-bench-server [KX_SERVER] [N ...]     (N: 250 500 1000 2000 4000)
// With "watch", M matches' hosts each feed their room's watch lane with
// such a line 18.2 times a second (more than a replay stream's bytes) and
// W watchers of each room receive it; the delay is from the host's send to
// each watcher's receipt.
//   kx-bench-server [KX_SERVER] watch M W [M W ...]   (1 100 100 10)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Must be at least 8, as a line begins with its 64-bit send time; the remaining bytes stay zero.
// Receivers find the lines by counting this many bytes, with no separator.
constexpr int kLineBytes = 20;
// Multiplying by 10 first keeps this in whole numbers: 10000000000 / 182 gives 54945054 ns, about
// 54.9 ms.
constexpr int64_t kLineGapNs = 1000000000LL * 10 / 182;  // 18.2 a second
constexpr int kClientThreads = 4;
// Counted from the start of the load and including the warm second, so the figures cover lines
// sent during the last five seconds.
constexpr int kSeconds = 6;
constexpr int kWarmSeconds = 1;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "kx-bench-server: %s\n", why.c_str());
    std::exit(1);
}

int ConnectTo(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        Die(std::string("cannot connect: ") + std::strerror(errno));
    }
    // Without this, TCP may hold a small line back until the previous one is acknowledged, and the
    // delays would show that wait instead of the server's.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Reads byte by byte so that nothing after the newline leaves the socket; those bytes belong to
// the next reply or to the load. At end of stream or on an error it returns what it has, possibly
// nothing, and the callers' comparisons then fail.
std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

struct Server {
    pid_t pid = -1;
    uint16_t port = 0;
};

// The server is asked for port 0, so the system picks a free one; its first line on standard
// error, read through the pipe, tells which.
Server StartServer(const std::string& program, int cpu) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        Die("no pipe");
    }
    Server server;
    server.pid = ::fork();
    if (server.pid == 0) {
        // The affinity survives exec, so setting it in the child binds the server program and the
        // threads it starts later.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        ::sched_setaffinity(0, sizeof set, &set);
        ::dup2(pipeFds[1], 2);
        ::execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--rooms-per-address", "1000000",
                "--connections-per-address", "10000000", "--max-rooms", "1000000", "--calls-per-minute", "10000000",
                "--watchers-per-room", "10000", "--watchers-per-address", "10000000",
                static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit leaves out the exit handlers and the buffered output
        // copied from the parent, which then reads an empty first line and gives up.
        _exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end, so a child that dies early ends this read instead
    // of leaving it waiting.
    std::string first = ReadLine(pipeFds[0]);
    size_t at = first.find("port ");
    if (at == std::string::npos) {
        Die("kx-server did not start: " + first);
    }
    // Skips the five characters of "port "; atoi stops at the first character that is not a digit.
    server.port = static_cast<uint16_t>(std::atoi(first.c_str() + at + 5));
    // Its log lines go nowhere from here on.
    std::thread([fd = pipeFds[0]] {
        // The pipe must go on being emptied, or a full one would block the server at its next log
        // line.
        char sink[4096];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
    }).detach();
    return server;
}

// The CPU time the process has used, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are the user and system time in clock ticks: 250 and 150 ticks at 100 a
    // second make 4 seconds. The fields are split at blanks, so the count relies on a program name
    // without any.
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::atof(field.c_str());
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Resident memory in kB, or 0 if the process or the entry is not found.
long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

// One end of a match: its socket, its next line's time, what it received.
struct End {
    int fd = -1;
    // Holds the first line's time only; Drive keeps the later ones in its queue.
    int64_t dueNs = 0;
    char partial[kLineBytes];
    // Bytes of an unfinished line held in `partial`, always below kLineBytes between two receipts.
    int have = 0;
    // Both ends of a match do both; on a watch lane the host's end only sends and the watchers
    // only receive.
    bool sends = true;
    bool receives = true;
};

struct Delays {
    std::vector<int32_t> us;  // every line's delay
};

// Sends and receives on its share of the ends until `stopNs`; delays of
// lines sent after `fromNs` count.
void Drive(std::vector<End>& ends, int64_t fromNs, int64_t stopNs, Delays& delays) {
    int ep = ::epoll_create1(0);
    for (size_t i = 0; i < ends.size(); ++i) {
        // An end that does not receive is left out of epoll, so whatever arrives for it stays
        // unread and cannot wake the loop.
        if (!ends[i].receives) {
            continue;
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = i;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, ends[i].fd, &e);
    }
    using Due = std::pair<int64_t, size_t>;
    // Ordered by std::greater, so the earliest due time is on top.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
    for (size_t i = 0; i < ends.size(); ++i) {
        if (ends[i].sends) {
            due.emplace(ends[i].dueNs, i);
        }
    }
    std::vector<epoll_event> events(256);
    char line[kLineBytes] = {};
    char buffer[4096];
    for (;;) {
        int64_t now = NowNs();
        if (now >= stopNs) {
            break;
        }
        while (!due.empty() && due.top().first <= now) {
            auto [when, i] = due.top();
            due.pop();
            // Taken afresh for each line rather than reusing `now`, so time spent on earlier sends
            // of the same round does not count as delay.
            int64_t stamp = NowNs();
            std::memcpy(line, &stamp, sizeof stamp);
            // A line sent in part would shift the 20-byte count for every line after it, so the
            // run ends instead.
            if (::send(ends[i].fd, line, kLineBytes, MSG_NOSIGNAL) != kLineBytes) {
                Die("a line did not go out whole");
            }
            due.emplace(when + kLineGapNs, i);
        }
        int64_t waitNs = due.empty() ? 1000000 : due.top().first - NowNs();
        // Whole milliseconds, rounded down so as not to oversleep: 7.9 ms waits 7, while under 1
        // ms or overdue does not wait at all. The cap of 10 ms has the stop time looked at
        // regularly.
        int waitMs = static_cast<int>(std::clamp<int64_t>(waitNs / 1000000, 0, 10));
        int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), waitMs);
        for (int k = 0; k < n; ++k) {
            End& end = ends[events[k].data.u64];
            // When nothing is there, `got` is -1 and the loop below does not run. Data beyond the
            // buffer is reported again by the next epoll_wait.
            ssize_t got = ::recv(end.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0) {
                Die("the server closed a match");
            }
            int64_t arrived = NowNs();
            for (ssize_t at = 0; at < got; ++at) {
                // TCP keeps no line borders, so a receipt may hold several lines or part of one.
                // Fifty bytes on an empty `partial` complete two lines and leave 10 bytes waiting.
                end.partial[end.have++] = buffer[at];
                if (end.have == kLineBytes) {
                    end.have = 0;
                    int64_t stamp = 0;
                    std::memcpy(&stamp, end.partial, sizeof stamp);
                    // The time of sending decides, not that of arrival, so a warm-up line that
                    // arrives late is still left out.
                    if (stamp >= fromNs) {
                        delays.us.push_back(static_cast<int32_t>((arrived - stamp) / 1000));
                    }
                }
            }
        }
    }
    ::close(ep);
}

// Times in milliseconds; all stay zero if no line was counted.
struct Figures {
    double p50 = 0, p99 = 0, max = 0;
    size_t lines = 0;
};

// Each group's ends on one client thread.
Figures LoadEnds(std::vector<std::vector<End>>& groups) {
    std::mt19937 random(1);
    std::vector<std::vector<End>> shares(kClientThreads);
    // Begins 100 ms ahead, leaving the threads time to start before the first line is due.
    int64_t start = NowNs() + 100000000;
    for (size_t m = 0; m < groups.size(); ++m) {
        for (End end : groups[m]) {
            // Each end gets a random place within one gap, so the lines spread out instead of
            // going in one burst. The fixed seed repeats the same spread for each load of the same
            // size.
            end.dueNs = start + static_cast<int64_t>(random() % kLineGapNs);
            // Keeping a group together means that a line is sent and received by the same thread.
            // With four threads, group 5 goes to thread 1.
            shares[m % kClientThreads].push_back(end);
        }
    }
    std::vector<Delays> delays(kClientThreads);
    std::vector<std::thread> threads;
    int64_t from = start + kWarmSeconds * 1000000000LL;
    int64_t stop = start + kSeconds * 1000000000LL;
    for (int t = 0; t < kClientThreads; ++t) {
        threads.emplace_back([&, t] {
            cpu_set_t set;
            CPU_ZERO(&set);
            int cpus = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
            // Leaves out the last CPU, which is the server's. With a single CPU the set is empty,
            // the call is refused and the thread stays where it may run already.
            for (int c = 0; c < cpus - 1; ++c) {
                CPU_SET(c, &set);
            }
            ::sched_setaffinity(0, sizeof set, &set);
            // Each thread touches only its own share and its own delays, so no lock is needed; the
            // results are merged after the joins.
            Drive(shares[t], from, stop, delays[t]);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::vector<int32_t> all;
    for (auto& d : delays) {
        all.insert(all.end(), d.us.begin(), d.us.end());
    }
    Figures f;
    if (all.empty()) {
        return f;
    }
    std::sort(all.begin(), all.end());
    f.lines = all.size();
    f.p50 = all[all.size() / 2] / 1000.0;
    // Of 1000 sorted delays this takes index 990, and the median index 500. The index stays below
    // the size for any list that is not empty.
    f.p99 = all[all.size() * 99 / 100] / 1000.0;
    f.max = all.back() / 1000.0;
    return f;
}

Figures Load(std::vector<std::pair<int, int>>& pairs) {
    std::vector<std::vector<End>> groups;
    for (auto& [one, other] : pairs) {
        End a, b;
        a.fd = one;
        b.fd = other;
        groups.push_back({a, b});
    }
    return LoadEnds(groups);
}

void Drain(int fd) {
    char sink[4096];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

// M rooms, each with its host feeding the watch lane and W watchers.
void WatchLevel(const std::string& program, int serverCpu, int m, int w) {
    Server server = StartServer(program, serverCpu);
    // Read before any connection is opened, so the later difference is what the rooms and their
    // ends add.
    long before = RssKb(server.pid);
    std::vector<std::vector<End>> groups;
    std::vector<int> all;
    for (int r = 0; r < m; ++r) {
        int host = ConnectTo(server.port);
        ::write(host, "KX-MEET 1 HOST\n", 15);
        std::string room = ReadLine(host);
        if (room.rfind("ROOM ", 0) != 0) {
            Die("no room: " + room);
        }
        // The reply reads "ROOM number ticket": in "ROOM 12 abc" the blank is at 7, which gives
        // "12" and "abc".
        size_t space = room.find(' ', 5);
        std::string number = room.substr(5, space - 5);
        std::string ticket = room.substr(space + 1);
        // The watch lane is a second connection of the host. The first one is kept open in `all`
        // until the level is over.
        int source = ConnectTo(server.port);
        std::string open = "KX-MEET 1 HOST " + number + " " + ticket + " WATCH\n";
        ::write(source, open.data(), open.size());
        if (ReadLine(source) != "WATCHERS 0") {
            Die("no watch lane");
        }
        std::vector<End> group;
        End feeding;
        feeding.fd = source;
        feeding.receives = false;
        group.push_back(feeding);
        std::string watch = "KX-MEET 1 WATCH " + number + "\n";
        for (int k = 0; k < w; ++k) {
            int watcher = ConnectTo(server.port);
            ::write(watcher, watch.data(), watch.size());
            if (ReadLine(watcher) != "WATCHING") {
                Die("not watching");
            }
            End watching;
            watching.fd = watcher;
            watching.sends = false;
            group.push_back(watching);
        }
        // The host's WATCHERS lines, which the load does not read.
        for (int k = 1; k <= w; ++k) {
            // The counts must arrive as 1, 2, 3 and so on. Reading them up to w also makes sure
            // the server has told of every watcher before the load begins.
            if (ReadLine(source) != "WATCHERS " + std::to_string(k)) {
                Die("the host was not told its watchers");
            }
        }
        all.push_back(host);
        groups.push_back(group);
    }
    double cpuBefore = CpuSeconds(server.pid);
    int64_t loadStart = NowNs();
    Figures through = LoadEnds(groups);
    // CPU seconds over elapsed seconds, including the 100 ms before the load: 3 s used in 6 s
    // print as 50%.
    double cpu = (CpuSeconds(server.pid) - cpuBefore) / (static_cast<double>(NowNs() - loadStart) / 1e9);
    long after = RssKb(server.pid);
    // Bytes per end divide by the feeding ends and the watchers, not the hosts' first connections:
    // 11000 KB over 100 rooms of 10 watchers is 10240 bytes for each of 1100 ends.
    std::printf("%8d %8d %10.3f %10.3f %10.3f %12.0f %12.0f %9.0f%%\n", m, w, through.p50, through.p99,
                through.max, static_cast<double>(after - before),
                static_cast<double>(after - before) * 1024 / static_cast<double>(m * (w + 1)), cpu * 100);
    std::fflush(stdout);
    for (auto& group : groups) {
        for (End& end : group) {
            ::close(end.fd);
        }
    }
    for (int fd : all) {
        ::close(fd);
    }
    ::kill(server.pid, SIGKILL);
    ::waitpid(server.pid, nullptr, 0);
}

int main(int argc, char** argv) {
    std::string program = "kx-server";
    std::vector<int> levels;
    bool watch = false;
    for (int i = 1; i < argc; ++i) {
        // Anything that starts with a digit is taken as a number, so a program path must not start
        // with one. The order of the arguments is free, save among the numbers.
        if (std::isdigit(static_cast<unsigned char>(argv[i][0]))) {
            levels.push_back(std::atoi(argv[i]));
        } else if (std::string(argv[i]) == "watch") {
            watch = true;
        } else {
            program = argv[i];
        }
    }
    if (levels.empty()) {
        levels = watch ? std::vector<int>{1, 100, 100, 10} : std::vector<int>{250, 500, 1000, 2000, 4000};
    }
    if (program.find('/') == std::string::npos) {
        std::string self = argv[0];
        // A bare name is looked for beside this program: "build/kx-bench-server" gives
        // "build/kx-server". Without a slash in argv[0] the name stays bare, and execl then takes
        // it from the current directory.
        program = self.substr(0, self.rfind('/') + 1) + program;
    }
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Raises the soft limit to the hard one, which the server inherits. At 4000 matches this
    // process alone holds 16000 sockets, as the direct pairs open while the matches are still
    // connected.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    // The plain writes of the handshakes then return an error on a closed connection instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The server on a core of its own, the last; the ends on the rest.
    int serverCpu = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) - 1;
    if (watch) {
        if (levels.size() % 2 != 0) {
            Die("watch takes pairs of numbers: matches and watchers of each");
        }
        std::printf("%8s %8s %10s %10s %10s %12s %12s %10s\n", "matches", "watchers", "p50 ms", "p99 ms", "max ms",
                    "KB in all", "B per end", "CPU");
        for (size_t i = 0; i < levels.size(); i += 2) {
            WatchLevel(program, serverCpu, levels[i], levels[i + 1]);
        }
        return 0;
    }
    std::printf("%8s %10s %10s %10s %12s %12s %14s %10s\n", "matches", "p50 ms", "p99 ms", "max ms", "direct p99",
                "added p99", "KB per match", "CPU");
    for (int n : levels) {
        Server server = StartServer(program, serverCpu);
        long before = RssKb(server.pid);
        std::vector<std::pair<int, int>> pairs;
        for (int m = 0; m < n; ++m) {
            int host = ConnectTo(server.port);
            ::write(host, "KX-MEET 1 HOST\n", 15);
            std::string room = ReadLine(host);
            if (room.rfind("ROOM ", 0) != 0) {
                Die("no room: " + room);
            }
            int joiner = ConnectTo(server.port);
            std::string join = "KX-MEET 1 JOIN " + room.substr(5, room.find(' ', 5) - 5) + "\n";
            ::write(joiner, join.data(), join.size());
            // Both replies must be read here; any bytes left over would be taken as the start of
            // the first timed line.
            if (ReadLine(joiner).rfind("PAIRED", 0) != 0 || ReadLine(host) != "PAIRED") {
                Die("not paired");
            }
            pairs.emplace_back(host, joiner);
        }
        double cpuBefore = CpuSeconds(server.pid);
        int64_t loadStart = NowNs();
        Figures through = Load(pairs);
        double cpu = (CpuSeconds(server.pid) - cpuBefore) / (static_cast<double>(NowNs() - loadStart) / 1e9);
        long after = RssKb(server.pid);
        // The same load on direct loopback pairs: what the server adds is
        // the difference.
        std::vector<std::pair<int, int>> direct;
        // The address keeps port 0, so bind picks a free port and getsockname fills it in for the
        // connects below.
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 4096);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        for (int m = 0; m < n; ++m) {
            // Connecting before accepting works on one thread because the kernel completes the
            // connection in the listen queue. Doing one at a time keeps the two ends of a pair
            // matched.
            int one = ConnectTo(ntohs(a.sin_port));
            int other = ::accept(listener, nullptr, nullptr);
            // ConnectTo set this on its own end only; the accepted end needs it too for a fair
            // comparison.
            int on = 1;
            ::setsockopt(other, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            direct.emplace_back(one, other);
        }
        Figures plain = Load(direct);
        // The added p99 is the difference of two percentiles, not a percentile of differences: 0.9
        // ms through the server and 0.2 ms direct print 0.7.
        std::printf("%8d %10.3f %10.3f %10.3f %12.3f %12.3f %14.1f %9.0f%%\n", n, through.p50, through.p99,
                    through.max, plain.p99, through.p99 - plain.p99, static_cast<double>(after - before) / n,
                    cpu * 100);
        std::fflush(stdout);
        for (auto& [x, y] : pairs) {
            Drain(x);
            ::close(x);
            ::close(y);
        }
        for (auto& [x, y] : direct) {
            ::close(x);
            ::close(y);
        }
        ::close(listener);
        ::kill(server.pid, SIGKILL);
        ::waitpid(server.pid, nullptr, 0);
    }
    return 0;
}
