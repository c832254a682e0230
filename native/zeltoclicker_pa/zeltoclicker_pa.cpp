#include "zeltoclicker_pa.h"

#include "output_link.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

extern char **environ;

namespace zeltoclicker {

namespace {

using Clock = std::chrono::steady_clock;

// An output process whose heartbeat has not moved for this long, while our watch thread went
// round many times, has hung: it is killed.
constexpr auto silentFor = std::chrono::seconds(2);
constexpr int silentRounds = 15;
// Before its first heartbeat a process is still loading its libraries, slowly on a busy machine.
constexpr auto silentAtFirst = std::chrono::seconds(10);
// How long a process let go has to close its stream before it is killed.
constexpr auto closeGrace = std::chrono::seconds(3);

long futex(std::atomic<std::uint32_t> *word, int op, std::uint32_t value, const timespec *timeout)
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(word), op, value, timeout, nullptr, 0);
}

// The folder this library was loaded from: the output process lives beside it.
std::string libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void reportError(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// A descriptor moved above the ones the output process is handed, so that placing them there
// cannot overwrite one another.
int above(int fd)
{
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

}  // namespace

// One output process, from its start until it is reaped. Shared by the engine, which sends it
// commands, and by its watch thread, which hands its beat events on, notices its end and reaps it.
class OutputProcess : public std::enable_shared_from_this<OutputProcess>
{
public:
    ~OutputProcess()
    {
        if (socket_ >= 0)
            close(socket_);
        if (shared_)
            munmap(shared_, sizeof(link::Shared));
    }

    // Null, with the reason on standard error, when none can be started.
    static std::shared_ptr<OutputProcess> start(ZeltoclickerPA *engine)
    {
        auto output = std::shared_ptr<OutputProcess>(new (std::nothrow) OutputProcess);
        if (!output || !output->spawn())
            return nullptr;
        output->engine_.store(engine, std::memory_order_seq_cst);
        try {
            std::thread([output] { output->watch(); }).detach();
        } catch (...) {
            kill(output->pid_, SIGKILL);
            waitpid(output->pid_, nullptr, 0);
            reportError("PortAudio error: the output's watch could not start");
            return nullptr;
        }
        return output;
    }

    // Without waiting: false when the process cannot take it now (it reads no more, or is gone).
    bool send(link::Command command, std::int64_t a, const void *payload = nullptr, std::size_t bytes = 0)
    {
        if (ended())
            return false;
        unsigned char buffer[link::maxCommandBytes];
        if (bytes > sizeof buffer - sizeof(link::CommandHead))
            return false;
        const link::CommandHead head{command, std::uint32_t(bytes), a};
        std::memcpy(buffer, &head, sizeof head);
        if (bytes > 0)
            std::memcpy(buffer + sizeof head, payload, bytes);
        for (;;) {
            const ssize_t sent = ::send(socket_, buffer, sizeof head + bytes, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent >= 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                end();  // its end of the socket is gone with it
            return false;
        }
    }

    bool ended() const { return ended_.load(std::memory_order_acquire); }
    link::OutputState state() const { return shared_->state.load(std::memory_order_acquire); }
    // The last start the program stopped: no click of it or before it starts from here on.
    void stopped(std::uint32_t start) { shared_->stoppedStart.store(start, std::memory_order_seq_cst); }

    // Keeps the watch thread away from the engine: once this returns, no call reaches it until
    // attach(). Microseconds: the watch thread is inside a beat callback at most.
    void detach()
    {
        engine_.store(nullptr, std::memory_order_seq_cst);
        waitIdle();
    }
    void attach(ZeltoclickerPA *engine) { engine_.store(engine, std::memory_order_seq_cst); }
    // Waits until the watch thread is outside the engine (after a change it must see).
    void waitIdle() const
    {
        while (busy_.load(std::memory_order_seq_cst))
            std::this_thread::yield();
    }

    // Lets the process go: its watch thread closes it, kills it if it does not end, and reaps it.
    void finish()
    {
        finishing_.store(true, std::memory_order_seq_cst);
        futex(&shared_->written, FUTEX_WAKE, 1, nullptr);
    }

private:
    OutputProcess() = default;

    bool spawn()
    {
        const std::string program = libraryFolder() + "/" + link::programName;
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            reportError(std::string("PortAudio error: no socket for the output process: ") + std::strerror(errno));
            return false;
        }
        socket_ = ends[0];
        const int theirs = above(ends[1]);
        int memory = memfd_create("zeltoclicker_output", MFD_CLOEXEC);
        if (memory >= 0)
            memory = above(memory);
        void *mapped = MAP_FAILED;
        if (memory >= 0 && ftruncate(memory, sizeof(link::Shared)) == 0)
            mapped = mmap(nullptr, sizeof(link::Shared), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
        if (theirs < 0 || mapped == MAP_FAILED) {
            reportError(std::string("PortAudio error: no shared memory for the output process: ") + std::strerror(errno));
            if (theirs >= 0)
                close(theirs);
            if (memory >= 0)
                close(memory);
            return false;
        }
        shared_ = new (mapped) link::Shared;

        posix_spawn_file_actions_t files;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, theirs, link::socketFd);
        posix_spawn_file_actions_adddup2(&files, memory, link::memoryFd);
        posix_spawnattr_init(&attributes);
        // Its own process group, so a Ctrl-C at the terminal reaches the program, which then lets
        // it go; signals as a fresh process has them, whatever the spawning thread blocks.
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGCHLD, SIGALRM, SIGHUP})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        char *arguments[] = {const_cast<char *>(link::programName), nullptr};
        const int error = posix_spawn(&pid_, program.c_str(), &files, &attributes, arguments, environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        close(theirs);
        close(memory);
        if (error != 0) {
            reportError("PortAudio error: cannot start " + program + ": " + std::strerror(error));
            return false;
        }
        return true;
    }

    void end() { ended_.store(true, std::memory_order_release); }

    // Reaps the process if it has ended; a stopped one is killed (it would never answer again).
    // True once it is reaped.
    bool reaped()
    {
        int status = 0;
        const pid_t got = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (got == pid_ && WIFSTOPPED(status)) {
            kill(pid_, SIGKILL);
            return false;
        }
        return got == pid_ || (got < 0 && errno == ECHILD);
    }

    // Closes the process, and kills it when it does not end in time; it is reaped either way.
    void close_process()
    {
        end();
        send_close();
        ::shutdown(socket_, SHUT_RDWR);
        const auto giveUp = Clock::now() + closeGrace;
        while (!reaped()) {
            if (Clock::now() > giveUp) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void send_close()
    {
        const link::CommandHead head{link::Command::close, 0, 0};
        ::send(socket_, &head, sizeof head, MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    // The watch thread: hands beats on, tells the opening, notices the end; holds the object.
    void watch()
    {
        const auto self = shared_from_this();  // lives while the thread does
        std::uint32_t heartbeat = shared_->heartbeat.load(std::memory_order_relaxed);
        Clock::time_point beatAt = Clock::now();
        int quietRounds = 0;
        bool told = false;
        for (;;) {
            if (finishing_.load(std::memory_order_seq_cst)) {
                close_process();
                return;
            }
            if (reaped()) {
                end();
                return;
            }
            const link::OutputState now = state();
            if (now == link::OutputState::lost)
                end();  // it ends itself; reaped on a later round
            if (now == link::OutputState::playing && !told) {
                told = true;
                char name[sizeof shared_->hostApi];
                std::memcpy(name, shared_->hostApi, sizeof name);
                name[sizeof name - 1] = '\0';
                enter([&](ZeltoclickerPA &engine) { engine.outputOpened(name); });
            }
            const std::uint32_t beat = shared_->heartbeat.load(std::memory_order_relaxed);
            if (beat != heartbeat) {
                heartbeat = beat;
                beatAt = Clock::now();
                quietRounds = 0;
            } else if (++quietRounds >= silentRounds && Clock::now() - beatAt > (beat == 0 ? silentAtFirst : silentFor)) {
                end();  // alive but no longer answering
                kill(pid_, SIGKILL);
            }
            deliverBeats();
            sleep();
        }
    }

    void deliverBeats()
    {
        std::uint32_t at = shared_->read.load(std::memory_order_relaxed);
        const std::uint32_t written = shared_->written.load(std::memory_order_acquire);
        if (at == written)
            return;
        // A process that wrote past a whole ring is broken: what it wrote is not read.
        if (written - at > link::Shared::ringSize)
            at = written - link::Shared::ringSize;
        enter([&](ZeltoclickerPA &engine) {
            for (; at != written; ++at) {
                const link::BeatEvent event = shared_->ring[at % link::Shared::ringSize];
                engine.deliverBeat(event.start, event.beat, event.strength);
            }
        });
        shared_->read.store(written, std::memory_order_release);
    }

    // Sleeps until a beat event comes or a tenth of a second has gone.
    void sleep()
    {
        shared_->readerWaiting.store(1, std::memory_order_seq_cst);
        const std::uint32_t seen = shared_->written.load(std::memory_order_seq_cst);
        if (seen == shared_->read.load(std::memory_order_relaxed) && !finishing_.load(std::memory_order_seq_cst)) {
            const timespec tenth{0, 100'000'000};
            futex(&shared_->written, FUTEX_WAIT, seen, &tenth);
        }
        shared_->readerWaiting.store(0, std::memory_order_relaxed);
    }

    // Runs `step` with the engine, unless it is kept away.
    template <typename Step>
    void enter(Step step)
    {
        busy_.store(true, std::memory_order_seq_cst);
        if (ZeltoclickerPA *engine = engine_.load(std::memory_order_seq_cst))
            step(*engine);
        busy_.store(false, std::memory_order_seq_cst);
    }

    pid_t pid_ = -1;
    int socket_ = -1;
    link::Shared *shared_ = nullptr;
    std::atomic<bool> ended_{false};
    std::atomic<bool> finishing_{false};
    std::atomic<ZeltoclickerPA *> engine_{nullptr};
    std::atomic<bool> busy_{false};
};

ZeltoclickerPA::~ZeltoclickerPA()
{
    shutDown();
}

void ZeltoclickerPA::shutDown()
{
    retireOutput();
}

// ---- settings --------------------------------------------------------------------------------

void ZeltoclickerPA::setBPM(std::uint16_t value)
{
    ZeltoclickerBase::setBPM(value);
    if (outputUsable() && !output_->send(link::Command::setBPM, value))
        settingsPending_ = true;
}

void ZeltoclickerPA::setDivision(std::uint8_t value)
{
    ZeltoclickerBase::setDivision(value);
    if (outputUsable() && !output_->send(link::Command::setDivision, value))
        settingsPending_ = true;
}

void ZeltoclickerPA::setClicks(const std::uint8_t *strengths, std::size_t count)
{
    ZeltoclickerBase::setClicks(strengths, count);
    if (outputUsable() && !sendClicks())
        settingsPending_ = true;
}

void ZeltoclickerPA::assignFloatAudio(std::uint8_t strength, const float *samples, std::size_t count)
{
    ZeltoclickerBase::assignFloatAudio(strength, samples, count);
    sounds_[strength].emplace(samples, samples + std::min<std::size_t>(count, waveSize));
    if (outputUsable() && !sendSound(strength))
        settingsPending_ = true;
}

bool ZeltoclickerPA::sendClicks()
{
    std::uint8_t strengths[maxClicks];
    for (std::size_t i = 0; i < maxClicks; ++i)
        strengths[i] = click(i);
    return output_->send(link::Command::setClicks, clickCount(), strengths, sizeof strengths);
}

bool ZeltoclickerPA::sendSound(std::uint8_t strength)
{
    const std::vector<float> &samples = *sounds_[strength];
    return output_->send(link::Command::sound, strength, samples.data(), samples.size() * sizeof(float));
}

bool ZeltoclickerPA::sendSettings()
{
    if (!output_->send(link::Command::setDivision, division()) || !output_->send(link::Command::setBPM, bpm())
        || !sendClicks())
        return false;
    for (std::size_t strength = 0; strength < sounds_.size(); ++strength)
        if (sounds_[strength] && !sendSound(std::uint8_t(strength)))
            return false;
    return true;
}

bool ZeltoclickerPA::catchUp()
{
    // A process that could not take a command (busy opening its stream) gets the whole state again,
    // and then the start it missed.
    if (settingsPending_) {
        if (!sendSettings())
            return false;
        settingsPending_ = false;
    }
    if (startPending_) {
        if (!output_->send(link::Command::start, lastStart_))
            return false;
        startPending_ = false;
    }
    return true;
}

void ZeltoclickerPA::setCallback(BeatCallback fn, void *user_data)
{
    // Once this returns the watch thread calls the new one only.
    if (output_)
        output_->detach();
    callback_ = fn;
    callbackUser_ = user_data;
    if (output_)
        output_->attach(this);
}

void ZeltoclickerPA::setDebugSink(DebugSink fn, void *user_data)
{
    if (output_)
        output_->detach();
    ZeltoclickerBase::setDebugSink(fn, user_data);
    if (output_)
        output_->attach(this);
}

// ---- the watch thread's calls ----------------------------------------------------------------

void ZeltoclickerPA::deliverBeat(std::uint32_t start, int beat, int strength) noexcept
{
    if (start != 0 && start == deliverStart_.load(std::memory_order_seq_cst) && callback_)
        callback_(callbackUser_, beat, strength);
}

void ZeltoclickerPA::outputOpened(const char *hostApi)
{
    try {
        debugPrint("PORTAUDIO używa backendu audio: ", hostApi);
    } catch (...) {
        // A debug line that cannot be made is not worth the watch thread.
    }
}

// ---- the output ------------------------------------------------------------------------------

bool ZeltoclickerPA::openOutput()
{
    retireOutput();
    output_ = OutputProcess::start(this);
    if (!output_)
        return false;
    settingsPending_ = false;
    startPending_ = false;
    if (!output_->send(link::Command::open, debugMode() ? 1 : 0) || !sendSettings())
        settingsPending_ = true;  // read by a process that has only just begun: sent again later
    return true;
}

void ZeltoclickerPA::retireOutput()
{
    if (!output_)
        return;
    output_->detach();
    output_->finish();
    output_.reset();
}

bool ZeltoclickerPA::outputUsable()
{
    if (!output_)
        return false;
    if (output_->ended()) {
        if (isRunning_ && status_ == OutputStatus::fine)
            status_ = OutputStatus::lost;
        retireOutput();
        return false;
    }
    if (output_->state() == link::OutputState::failed) {
        if (isRunning_ && status_ == OutputStatus::fine)
            status_ = OutputStatus::none;
        return false;
    }
    return true;
}

void ZeltoclickerPA::initializeAudio(bool debug)
{
    if (destroyed_ || output_)
        return;  // one output at a time; a lost one is opened again by a start
    setDebugMode(debug);
    openOutput();
}

ZeltoclickerPA::OutputStatus ZeltoclickerPA::outputStatus()
{
    if (isRunning_ && status_ == OutputStatus::fine && outputUsable())
        catchUp();
    return status_;
}

void ZeltoclickerPA::startMetronome()
{
    if (destroyed_)
        return;
    if (isRunning_) {
        debugPrint("Metronome already started");
        return;
    }
    status_ = OutputStatus::fine;
    // An output lost, or one that could not be opened, is opened again: the server may be back,
    // the device plugged in.
    if (!outputUsable() && !openOutput())
        return;  // not running: a later start tries again
    ++lastStart_;
    deliverStart_.store(lastStart_, std::memory_order_seq_cst);
    if (!catchUp() || !output_->send(link::Command::start, lastStart_)) {
        if (output_->ended() && openOutput() && catchUp() && output_->send(link::Command::start, lastStart_)) {
            // It had ended unseen while paused: a fresh one plays.
        } else if (output_) {
            startPending_ = true;  // taken up once it reads again
        }
    }
    isRunning_ = output_ != nullptr;
    if (!isRunning_) {
        deliverStart_.store(0, std::memory_order_seq_cst);
        return;
    }
    debugPrint("Metronome started with BPM: ", bpm());
}

void ZeltoclickerPA::stopMetronome()
{
    if (destroyed_ || !isRunning_)
        return;
    // No beat event reaches the program once this returns, and no click of this start begins in
    // the output, whether or not it has read the stop yet.
    deliverStart_.store(0, std::memory_order_seq_cst);
    if (output_) {
        output_->stopped(lastStart_);
        output_->waitIdle();
        output_->send(link::Command::stop, lastStart_);
    }
    startPending_ = false;
    isRunning_ = false;
    status_ = OutputStatus::fine;
    debugPrint("Metronome stopped");
}

void ZeltoclickerPA::destroyAudio()
{
    if (destroyed_)
        return;
    deliverStart_.store(0, std::memory_order_seq_cst);
    shutDown();  // no beat event reaches the program from here on
    destroyed_ = true;
    debugPrint("PORTAUDIO backend destroyed");
}

}  // namespace zeltoclicker
