// The program's MidiInput on RtMidi's input in a process of its own (midi_input_process.cpp, found
// beside this module): the module's one exported function returns its table.
//
// Each input starts one process and reads it on a thread of its own, which decodes nothing and
// hands each message to the input's callback. Only listing and opening wait for the process, a
// bounded time, as the library's own calls did; closing and the asynchronous listing never wait.
// The process's end (let go, crashed, killed, its server gone) is seen by that thread, which then
// answers every listing with no names and reaps the process.

#include "appcode/modules/midi/midi_wire.h"
#include "appcode/modules/midi_input.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace {

using midi_wire::Kind;
using namespace std::chrono_literals;

// Long enough for a busy machine to start the process and the library to open its client (over two
// seconds were seen with every core busy, where a quiet machine takes a few milliseconds); only a
// library hung on its server makes the window wait that long, where in the program's own process it
// would have held it for good.
constexpr auto answer_bound = 10s;

std::string process_path()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&process_path), &info) == 0 || !info.dli_fname)
        return midi_wire::process_file;
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + midi_wire::process_file;
}

struct Reply
{
    bool ok = false;
    std::vector<std::string> names;
    std::string error;
};

// What the input and its reading thread share; the last of them to let go closes the socket.
struct Link
{
    ~Link()
    {
        if (socket >= 0)
            ::close(socket);
    }

    int socket = -1;
    pid_t process = -1;

    std::mutex mutex;  // guards the answers below
    std::condition_variable answered;
    bool ended = false;
    std::optional<Reply> ready;
    std::map<std::uint32_t, Reply> replies;
    std::map<std::uint32_t, std::pair<MidiInput::Listed, void *>> listings;  // asked without waiting
    std::uint32_t next_id = 1;

    std::mutex gate;  // held while a callback runs; closed, it lets none through
    bool closed = false;
    MidiInput::Callback callback = nullptr;
    void *user = nullptr;
};

std::optional<Reply> read_reply(midi_wire::Reader &packet, bool with_names)
{
    const std::optional<std::uint32_t> ok = packet.get<std::uint32_t>();
    if (!ok)
        return std::nullopt;
    Reply reply;
    reply.ok = *ok != 0;
    if (reply.ok && with_names) {
        const std::optional<std::uint32_t> count = packet.get<std::uint32_t>();
        for (std::uint32_t i = 0; count && i < *count; ++i) {
            std::optional<std::string> name = packet.get_text();
            if (!name)
                return std::nullopt;
            reply.names.push_back(std::move(*name));
        }
    } else {
        reply.error = packet.get_text().value_or(std::string());
    }
    return reply;
}

void deliver_listing(Link &link, MidiInput::Listed listed, void *user, const std::vector<std::string> &names)
{
    std::lock_guard lock(link.gate);
    if (!link.closed)
        listed(names, user);
}

void deliver_messages(Link &link, midi_wire::Reader &packet)
{
    while (!packet.done()) {
        const std::optional<std::int64_t> received = packet.get<std::int64_t>();
        const std::optional<double> delta = packet.get<double>();
        const std::optional<std::uint8_t> size = packet.get<std::uint8_t>();
        const char *bytes = size ? packet.take(*size) : nullptr;
        if (!received || !delta || !bytes)
            return;
        MidiInput::Message message;
        message.bytes = reinterpret_cast<const std::uint8_t *>(bytes);
        message.size = *size;
        message.delta = *delta;
        message.received = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(*received));
        // One message at a time, so a close waits at most for one.
        std::lock_guard lock(link.gate);
        if (!link.closed && link.callback)
            link.callback(message, link.user);
    }
}

// The reading thread: until the process ends or the input lets go.
void read_process(std::shared_ptr<Link> link)
{
    std::vector<char> buffer(std::size_t(1) << 18);
    for (;;) {
        const ssize_t size = ::recv(link->socket, buffer.data(), buffer.size(), 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        midi_wire::Reader packet(buffer.data(), std::size_t(size));
        const std::optional<std::uint32_t> kind = packet.get<std::uint32_t>();
        if (!kind)
            continue;
        if (Kind(*kind) == Kind::messages) {
            deliver_messages(*link, packet);
            continue;
        }
        if (Kind(*kind) == Kind::ready) {
            std::optional<Reply> reply = read_reply(packet, false);
            std::lock_guard lock(link->mutex);
            link->ready = reply.value_or(Reply{false, {}, "a garbled start"});
            link->answered.notify_all();
            continue;
        }
        const std::optional<std::uint32_t> id = packet.get<std::uint32_t>();
        if (!id || (Kind(*kind) != Kind::listed && Kind(*kind) != Kind::opened))
            continue;
        std::optional<Reply> reply = read_reply(packet, Kind(*kind) == Kind::listed);
        std::unique_lock lock(link->mutex);
        const auto waiting = link->listings.find(*id);
        if (waiting != link->listings.end()) {
            const auto [listed, user] = waiting->second;
            link->listings.erase(waiting);
            lock.unlock();
            deliver_listing(*link, listed, user, reply && reply->ok ? reply->names : std::vector<std::string>{});
            continue;
        }
        link->replies[*id] = reply.value_or(Reply{false, {}, "a garbled answer"});
        link->answered.notify_all();
    }

    std::map<std::uint32_t, std::pair<MidiInput::Listed, void *>> unanswered;
    {
        std::lock_guard lock(link->mutex);
        link->ended = true;
        unanswered.swap(link->listings);
        link->answered.notify_all();
    }
    for (const auto &[id, waiting] : unanswered)
        deliver_listing(*link, waiting.first, waiting.second, {});
    // The process ends once its end of the socket is let go, if it has not already.
    while (::waitpid(link->process, nullptr, 0) < 0 && errno == EINTR) {
    }
}

pid_t start_process(int socket, MidiModuleTable::Interface interface)
{
    const std::string path = process_path();
    // The process finds its end of the socket at a fixed descriptor, and nothing else of ours.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket, midi_wire::process_socket);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, midi_wire::process_socket + 1);
    // Default signals, none blocked, and a process group of its own, so a terminal's Ctrl-C meant
    // for the program does not end the pedal's input under it: the program lets go of it instead.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    sigdelset(&mask, SIGKILL);
    sigdelset(&mask, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string api = interface == MidiModuleTable::Interface::Jack ? "jack" : "default";
    std::string name = midi_wire::process_file;
    char *arguments[] = {name.data(), api.data(), nullptr};
    pid_t process = -1;
    const int failed = posix_spawn(&process, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(failed));
    return process;
}

class ProcessInput final : public MidiInput
{
public:
    explicit ProcessInput(MidiModuleTable::Interface interface) : link_(std::make_shared<Link>())
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error(std::string("cannot make a socket: ") + std::strerror(errno));
        // The process's end must not already sit at the descriptor it is moved to.
        if (ends[1] == midi_wire::process_socket) {
            const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, midi_wire::process_socket + 1);
            ::close(ends[1]);
            ends[1] = moved;
        }
        link_->socket = ends[0];
        try {
            link_->process = start_process(ends[1], interface);
        } catch (...) {
            ::close(ends[1]);
            throw;
        }
        ::close(ends[1]);
        std::thread(read_process, link_).detach();

        std::unique_lock lock(link_->mutex);
        if (!link_->answered.wait_for(lock, answer_bound, [this] { return link_->ready || link_->ended; })) {
            lock.unlock();
            let_go();
            throw std::runtime_error("the MIDI input did not start in time");
        }
        if (!link_->ready || !link_->ready->ok) {
            const std::string error = link_->ready ? link_->ready->error : std::string("the MIDI input ended");
            lock.unlock();
            let_go();
            throw std::runtime_error(error);
        }
    }
    ~ProcessInput() override { let_go(); }

    unsigned int port_count() override
    {
        names_ = ask(Kind::list, 0).names;
        return unsigned(names_.size());
    }
    std::string port_name(unsigned int index) override { return index < names_.size() ? names_[index] : std::string(); }
    void set_callback(Callback callback, void *user) override
    {
        std::lock_guard lock(link_->gate);
        link_->callback = callback;
        link_->user = user;
    }
    void open_port(unsigned int index) override { ask(Kind::open, index); }
    void close_port() override { let_go(); }

    void request_port_names(Listed listed, void *user) override
    {
        std::unique_lock lock(link_->mutex);
        if (!link_->ended) {
            const std::uint32_t id = link_->next_id++;
            link_->listings[id] = {listed, user};
            lock.unlock();
            if (send_request(Kind::list, id, 0))
                return;
            lock.lock();
            if (link_->listings.erase(id) == 0)
                return;  // the reading thread answered it already, at the process's end
        }
        lock.unlock();
        deliver_listing(*link_, listed, user, {});
    }

private:
    bool send_request(Kind kind, std::uint32_t id, std::uint32_t argument)
    {
        midi_wire::Writer packet(kind);
        packet.put(id);
        packet.put(argument);
        return ::send(link_->socket, packet.bytes().data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
               == ssize_t(packet.size());
    }

    Reply ask(Kind kind, std::uint32_t argument)
    {
        std::unique_lock lock(link_->mutex);
        const std::uint32_t id = link_->next_id++;
        lock.unlock();
        if (!send_request(kind, id, argument))
            throw std::runtime_error("the MIDI input has ended");
        lock.lock();
        const bool answered = link_->answered.wait_for(
            lock, answer_bound, [&] { return link_->replies.count(id) != 0 || link_->ended; });
        const auto found = link_->replies.find(id);
        if (found == link_->replies.end())
            throw std::runtime_error(answered ? "the MIDI input has ended" : "the MIDI input did not answer in time");
        Reply reply = std::move(found->second);
        link_->replies.erase(found);
        if (!reply.ok)
            throw std::runtime_error(reply.error);
        return reply;
    }

    // No callback after this; the process sees its socket's end and goes.
    void let_go()
    {
        {
            std::lock_guard lock(link_->gate);
            link_->closed = true;
        }
        ::shutdown(link_->socket, SHUT_RDWR);
    }

    std::shared_ptr<Link> link_;
    std::vector<std::string> names_;
};

MidiInput *create(MidiModuleTable::Interface interface)
{
    return new ProcessInput(interface);
}

const MidiModuleTable table{{MidiModuleTable::current_version, sizeof(MidiModuleTable)}, &create};

}  // namespace

extern "C" Q_DECL_EXPORT const program_modules::TableHead *zeltamar_module_table()
{
    return &table.head;
}
