// Work that may run for seconds: a computation in plain C++ that gives the
// interpreter lock up while it runs (LongWork), or a loop that builds
// millions of objects with the lock held (LongLoop, UnseenList), one or more
// stages of a call (LongCall).  Either lets other threads run and acts on
// pending signals as it goes, so that Ctrl-C stops it and no other thread
// waits for its whole length (Turns says when); what a loop builds stays out
// of reach of the Python code that may run meanwhile until it is whole; and
// what a computation stores by the hundred megabytes (Blocks) is given back
// without holding up the caller, nor leaving it to a child made by fork.
//
// Long work calls no Python code of its own: what it needs of the
// interpreter (which thread is the main one, the switch interval) it learns
// from the interpreter itself, never through a name that a program may
// rebind.  Python code runs inside it only where it lets the interpreter's
// own work in: the signal checks (signal handlers, in the main thread; from
// 3.12 on a collection that is due, in any thread), the interpreter's pending
// calls, run once per process in the main thread (see in_main_thread()), and
// taking the lock back.  At interpreter exit a daemon thread that asks for
// the lock there is ended by the interpreter (3.9 to 3.13), and glibc ends a
// thread by unwinding its stack: every object held by a frame on the way
// would be released without the lock while the interpreter tears itself
// down.  Each of those places therefore stops an ended thread where it stands
// (stay_if_ended), as the interpreter itself does from 3.14 on.
//
// A module that does long work calls prepare_long_work() when it is imported,
// and fails to import where it returns false.
#pragma once
#include "core.hpp"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif
#if defined(_WIN32)
#include <process.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace kvtk {

using LongClock = std::chrono::steady_clock;

// -- threads that a finalizing interpreter ends ----------------------------------

// The calling thread, for good: it sleeps until the process ends.
[[noreturn]] KV_COLD inline void stay() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

// f(), which may run Python code or wait for the interpreter lock.  Where a
// finalizing interpreter ends the thread inside it, the thread stays here
// instead of unwinding, so nothing its callers hold is released.  f must
// hold nothing that needs releasing on its own way out either: only calls
// into the interpreter.  Free on the way through.
template <class F>
KV_INLINE auto stay_if_ended(F f) -> decltype(f()) {
#if defined(__GLIBCXX__)
    try {
        return f();
    } catch (abi::__forced_unwind &) {
        stay();
    }
#else
    return f();
#endif
}

// Takes the interpreter lock back after PyEval_SaveThread.
inline void take_lock_back(PyThreadState *state) {
    stay_if_ended([state] { PyEval_RestoreThread(state); });
}

// Acts on pending signals (PyErr_CheckSignals): false with the exception set
// where a handler raised one.
inline bool signals_handled() {
    return stay_if_ended([] { return PyErr_CheckSignals(); }) == 0;
}

// -- the main thread, where Python runs signal handlers ---------------------------

namespace detail {

inline long process_id() {
#if defined(_WIN32)
    return (long)_getpid();
#else
    return (long)getpid();
#endif
}

// What the interpreter told of its main thread, and in which process: a
// child made by fork has the forking thread for its main one.
struct MainThread {
    std::atomic<unsigned long> ident{0};
    std::atomic<long> noted_in{0};  // the process where ident holds; 0 before the first note
    std::atomic<long> asked_in{0};  // the process where a note was last asked for
};
inline MainThread main_thread;

// A pending call: the interpreter runs those in its main thread only.
inline int note_main_thread(void *) {
    main_thread.ident.store(PyThread_get_thread_ident());
    main_thread.noted_in.store(process_id());
    return 0;
}

// Where the interpreter cannot answer (see in_main_thread()): the thread the
// process started with, which is the main one unless the interpreter was
// started elsewhere; where the system cannot tell, yes, which only costs the
// work some speed.
inline bool first_thread_of_process() {
#if defined(__linux__)
    return (long)syscall(SYS_gettid) == process_id();
#elif defined(__APPLE__)
    return pthread_main_np() != 0;
#else
    return true;
#endif
}

} // namespace detail

// Whether the calling thread, which holds the lock, is the main thread: the
// one where Python runs signal handlers, whichever thread imported threading
// first and whichever thread of the process started the interpreter.  1 or
// 0, or -1 with the exception set.  The interpreter notes its main thread in
// a pending call, asked for the first time this is needed in a process
// (again in a child made by fork).  Until the call has run, the interpreter
// is asked to run its pending calls here: in the main thread it runs them,
// ours with them, and the handlers of pending signals too, whose exception
// then stands, as it would at its next chance; elsewhere it does nothing.
// Only where it could not run them (a full queue, or this inside a pending
// call of its own) is the answer a guess.
inline int in_main_thread() {
    using detail::main_thread;
    const long here = detail::process_id();
    if (main_thread.noted_in.load() != here) {
        if (main_thread.asked_in.load() != here && Py_AddPendingCall(detail::note_main_thread, nullptr) == 0)
            main_thread.asked_in.store(here);
        if (stay_if_ended([] { return Py_MakePendingCalls(); }) < 0) return -1;
        if (main_thread.noted_in.load() != here) return detail::first_thread_of_process();
    }
    return main_thread.ident.load() == PyThread_get_thread_ident();
}

// -- what long work reads of the interpreter ---------------------------------------

namespace detail {
// sys.getswitchinterval's own C function, from the sys module's method
// table: a program may put anything under that name, and long work calls
// only this, which runs no Python code.  Null until found.
inline std::atomic<PyCFunction> switch_interval_reader{nullptr};

// Where the calls of long work in stages stand with the lock (see LongCall):
// a record for each thread in such a call, as many as kCalls at once.  Every
// module of an interpreter shares them, found in the interpreter's
// dictionary, since a planner's stages follow the solver's.  Read and written
// with the lock held.
struct CallStretch {
    PyThreadState *thread = nullptr;  // whose outermost LongCall is open; null where this record is free
    int depth = 0;                    // how many of that thread's LongCalls are open
    bool known = false;               // a stage of that call has left `until`
    LongClock::time_point until{};    // when the call's stretch with the lock ends
};
constexpr int kCalls = 8;  // beyond as many threads in such calls at once, a call's stages start afresh
struct CallStretches {
    CallStretch of[kCalls];
    // The calling thread's record, or null where it is in no such call.
    CallStretch *find(PyThreadState *thread) {
        for (CallStretch &c : of)
            if (c.thread == thread) return &c;
        return nullptr;
    }
};
inline CallStretches own_call_stretches;  // this module's, until the interpreter's is found
inline CallStretches *call_stretches = &own_call_stretches;
constexpr const char *kCallStretchName = "kvtk.long_work.call_stretches.1";  // .1: the layout above
} // namespace detail

// What long work needs of the interpreter, found when a module that does long
// work is imported: the interpreter's own switch-interval function, and the
// record of a call's stretch that every such module shares.  Where the sys
// module in sys.modules is not the interpreter's (a program replaced it), long
// work spaces its turns by the default interval, and a later import looks
// again.  False with the exception set where the record could not be shared.
inline bool prepare_long_work() {
    if (!detail::switch_interval_reader.load()) {
        PyObject *modules = PyImport_GetModuleDict();                              // borrowed
        PyObject *sys = modules ? PyDict_GetItemString(modules, "sys") : nullptr;  // borrowed
        PyModuleDef *def = sys && PyModule_Check(sys) ? PyModule_GetDef(sys) : nullptr;
        if (def && def->m_methods && std::strcmp(def->m_name, "sys") == 0) {
            for (PyMethodDef *m = def->m_methods; m->ml_name; ++m) {
                if (std::strcmp(m->ml_name, "getswitchinterval") == 0 && m->ml_flags == METH_NOARGS) {
                    detail::switch_interval_reader.store(m->ml_meth);
                    break;
                }
            }
        }
    }
    if (detail::call_stretches != &detail::own_call_stretches) return true;
    PyObject *shared = PyInterpreterState_GetDict(PyInterpreterState_Get());  // borrowed
    if (!shared) return true;  // none to share: each module keeps its own
    if (PyObject *found = PyDict_GetItemString(shared, detail::kCallStretchName)) {  // borrowed
        void *records = PyCapsule_GetPointer(found, detail::kCallStretchName);
        if (!records) return false;
        detail::call_stretches = static_cast<detail::CallStretches *>(records);
        return true;
    }
    // the records live as long as this module, which is never unloaded
    Ref capsule(PyCapsule_New(&detail::own_call_stretches, detail::kCallStretchName, nullptr));
    return capsule && PyDict_SetItemString(shared, detail::kCallStretchName, capsule.get()) == 0;
}

// The interpreter's default switch interval, and the longest that long work
// spaces its turns by: a thread that waits for the lock asks its holder for it
// once an interval has passed without a switch.
constexpr LongClock::duration kDefaultInterval = std::chrono::milliseconds(5);
constexpr LongClock::duration kLongestInterval = std::chrono::hours(1);

// The interpreter's switch interval into `out`, read with the lock held (the
// default where prepare_long_work() did not find the function); false with
// MemoryError set where its result could not be made.  The interpreter keeps
// whole microseconds, and an interval set below one reads back as 0.
inline bool switch_interval(LongClock::duration &out) {
    out = kDefaultInterval;
    const PyCFunction read = detail::switch_interval_reader.load();
    if (!read) return true;
    PyObject *seconds = read(nullptr, nullptr);  // a new float; the function uses no module state
    if (!seconds) return false;
    const std::chrono::duration<double> s(PyFloat_AS_DOUBLE(seconds));
    Py_DECREF(seconds);
    out = !(s.count() > 0)        ? LongClock::duration::zero()
          : s < kLongestInterval ? std::chrono::duration_cast<LongClock::duration>(s)
                                 : kLongestInterval;
    return true;
}

// -- turns with other threads ----------------------------------------------------

// The longest stretch that main-thread long work keeps the lock for after a
// long wait for it (see Turns).
constexpr LongClock::duration kLongestKeep = std::chrono::seconds(1);

// One call that does long work in stages (a solve, then the lists it makes of
// the solutions, then what a planner makes of those): in the main thread its
// stages share the stretches of Turns, as one piece of work would, so that a
// thread waiting for the lock waits no longer beside the stages together than
// beside one, and a stage that begins in a long stretch goes on with it.
// Calls within it (a planner calling the solver's class) join it.  Made and
// ended with the lock held; a few loads and stores.
class LongCall {
public:
    LongCall() : thread_(PyThreadState_Get()) {
        detail::CallStretches &all = *detail::call_stretches;
        detail::CallStretch *c = all.find(thread_);
        if (!c && (c = all.find(nullptr))) {
            c->thread = thread_;
            c->known = false;
        }
        if (c) ++c->depth;
    }
    ~LongCall() {
        detail::CallStretch *c = detail::call_stretches->find(thread_);
        if (c && --c->depth == 0) c->thread = nullptr;
    }
    LongCall(const LongCall &) = delete;
    LongCall &operator=(const LongCall &) = delete;

private:
    PyThreadState *thread_;
};

// When long work lets other threads have the lock: from the switch interval,
// read as the work starts (an interval counting as kLeast at least in the
// main thread), and from what its turns cost it.
//
// In the main thread the work holds the lock in stretches, acting on signals
// as it goes, and lets it go in between: a loop, which needs the lock, for a
// turn; a computation for kMainShare intervals, after which it takes it back.
// Taking the lock back costs the main thread a wait: up to an interval where
// another thread runs Python, which lets go once asked, and where another
// thread is in a call that holds the lock (a C function that does not let it
// go), what is left of that call.  So each stretch lasts as long as the wait
// that began it, kLongestKeep at most, and a loop's kMainShare intervals at
// least.  Beside a thread running Python the work's own time stays within
// about a sixth more, whatever the interval; beside a thread whose calls hold
// the lock for long, it runs about half the time, where stretches of a few
// intervals would leave it waiting out nearly every call.  The first stretch
// of a call lasts kMainFirst intervals, so that a short one never waits, and
// the stages of a call share its stretches (LongCall).
//
// A signal to the main thread waits for the work's next check where it holds
// the lock, and where it has let it go for at most kMainShare intervals to
// its next turn, and then for the lock.  Another thread waits at a stretch
// at most kMainFirst intervals or kLongestKeep, whichever is longer, and as
// long as a collection takes that the work's signal checks let in.
//
// Elsewhere a loop hands the lock over so that other threads, the main one
// among them, wait about as long as they would beside a thread running
// Python: a quarter interval more than one.  A waiting thread asks for the
// lock only once an interval has passed without a switch, and only an asked
// holder waits, on releasing it, for the asker to take it; turns closer
// together than the interval would each restart the waiter's count and keep
// it from ever asking.  A computation there gives the lock up for its whole
// length.
class Turns {
public:
    // Reads what the turns depend on; the lock is held.  False with the
    // exception set where a pending call or signal handler raised one, or
    // memory ran out.
    bool start() {
        const int main = in_main_thread();
        LongClock::duration interval;
        if (main < 0 || !switch_interval(interval)) return false;
        main_ = main != 0;
        const LongClock::time_point now = LongClock::now();
        if (main_) {
            const LongClock::duration least = std::max(kLeast, interval);
            share_ = kMainShare * least;
            const detail::CallStretch *c = detail::call_stretches->find(PyThreadState_Get());
            until_ = c && c->known ? c->until : now + kMainFirst * least;
        } else {
            share_ = interval + interval / 4;
            until_ = now + share_;
        }
        return true;
    }
    bool main() const { return main_; }
    // Whether the stretch with the lock is over (elsewhere: a loop's turn is due).
    bool due() const { return LongClock::now() >= until_; }
    // The lock held again after a wait of `waited`: the stretch that begins,
    // for a loop or, with `computing`, a computation.
    void began(LongClock::duration waited, bool computing) {
        const LongClock::duration keep = std::min(waited, kLongestKeep);
        until_ = LongClock::now() + (!main_ ? share_ : computing ? keep : std::max(share_, keep));
    }
    // A computation in the main thread let the lock go: when it takes it back.
    LongClock::time_point next_turn() const { return LongClock::now() + share_; }
    // The stage is over, the lock held: the call's next stage goes on with
    // this stretch.
    void leave() const {
        if (!main_) return;
        if (detail::CallStretch *c = detail::call_stretches->find(PyThreadState_Get())) {
            c->until = until_;
            c->known = true;
        }
    }

private:
    static constexpr int kMainFirst = 12, kMainShare = 6;
    static constexpr LongClock::duration kLeast = std::chrono::milliseconds(2);

    bool main_ = true;
    LongClock::duration share_{};
    LongClock::time_point until_{};
};

// The lock given up with PyEval_SaveThread taken back: how long that took.
inline LongClock::duration wait_for_lock(PyThreadState *state) {
    const LongClock::time_point asked = LongClock::now();
    take_lock_back(state);
    return LongClock::now() - asked;
}

// A loop that holds the lock and may run long: step(i) for each step i.
// Every kStride-th step acts on pending signals, and gives other threads a
// turn where Turns says one is due; false with the exception set (say
// KeyboardInterrupt for Ctrl-C).
class LongLoop {
public:
    static constexpr size_t kStride = 1024;
    static bool at_stride(size_t i) { return (i & (kStride - 1)) == kStride - 1; }

    LongLoop() = default;
    LongLoop(const LongLoop &) = delete;
    LongLoop &operator=(const LongLoop &) = delete;
    ~LongLoop() {
        if (started_) turns_.leave();
    }

    bool step(size_t i) { return KV_LIKELY(!at_stride(i)) || pause(); }

private:
    KV_COLD bool pause() {
        if (!started_) {
            if (!turns_.start()) return false;
            started_ = true;
        }
        if (turns_.due()) turns_.began(wait_for_lock(PyEval_SaveThread()), false);
        return signals_handled();
    }

    Turns turns_;
    bool started_ = false;
};

// A computation that touches no Python object and may run long, asking
// go_on() between its steps.  Outside the main thread the first call gives
// the interpreter lock up for the rest of the work, and signals are not acted
// on (Python runs their handlers in the main thread alone).  In the main
// thread the work holds the lock in the stretches of Turns, acting on pending
// signals at each call, and between them gives it up, taking it back to act
// on them each time a turn is due.  hold() (or the end of the object) takes
// the lock back for good.  Work that ends before its first go_on() never
// touches the lock.
class LongWork {
public:
    LongWork() = default;
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;
    ~LongWork() { hold(); }

    // False with the exception set where a signal handler or pending call raised
    // one; the lock is then held.
    bool go_on() {
        switch (stage_) {
        case Stage::released: return !turns_.main() || LongClock::now() < turn_at_ || turn();
        case Stage::keeping: return keep();
        case Stage::starting: return start();
        default: return true;  // the work is over
        }
    }

    // The lock held again: before anything that uses Python after the work.
    // What follows in the call holds it, as a loop does.
    void hold() {
        if (stage_ == Stage::released) turns_.began(wait_for_lock(released_), false);
        if (stage_ == Stage::released || stage_ == Stage::keeping) turns_.leave();
        stage_ = Stage::over;
    }

private:
    enum class Stage {
        starting,  // not asked yet, the lock held
        keeping,   // in the main thread, the lock held for a stretch
        released,  // the lock given up
        over,      // the lock held for good
    };

    KV_COLD bool start() {
        if (!turns_.start()) {
            stage_ = Stage::over;
            return false;
        }
        stage_ = Stage::keeping;
        if (!turns_.main()) release();
        return turns_.main() ? keep() : true;
    }

    KV_COLD bool keep() {
        if (!signals_handled()) {
            stage_ = Stage::over;
            return false;
        }
        if (turns_.due()) {
            release();
            turn_at_ = turns_.next_turn();
        }
        return true;
    }

    KV_COLD bool turn() {
        const LongClock::duration waited = wait_for_lock(released_);
        stage_ = Stage::keeping;
        turns_.began(waited, true);
        return keep();
    }

    void release() {
        released_ = PyEval_SaveThread();
        stage_ = Stage::released;
    }

    Stage stage_ = Stage::starting;
    PyThreadState *released_ = nullptr;
    LongClock::time_point turn_at_{};
    Turns turns_;
};

// -- storage that long work makes -----------------------------------------------

// Giving back storage takes long (some 3 ms for every 100 MB here): with the
// lock held it would outlast a switch interval, and a thread that waited for
// the lock meanwhile would have asked for it, so that the interpreter would
// hand the lock over before running the caller's next line, as long as one
// call of that thread's may hold it.  Where there is more than this to give
// back, it is given back on a thread of its own, which touches nothing of
// Python; below it, starting a thread would cost more than it saves.
constexpr size_t kGivenBackApart = size_t(3) << 20;  // bytes: some 0.1 ms of giving back

namespace detail {

#if !defined(_WIN32)
// Whole pages from the system, zero-filled, and given back with one system
// call: a thread that gives them back touches no allocator state (glibc would
// give a thread that frees a heap block an allocator arena of its own, 64 MB
// of address space for good), and what is given back leaves the process
// whatever the allocator would have kept.
inline void *map_pages(size_t bytes) {
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}
inline void unmap_pages(void *p, size_t bytes) { munmap(p, bytes); }

// Pages handed to a thread that gives them back.  The thread is joined once
// done, by the next hand-over, and before the process forks (a thread would
// not be copied into the child, and the pages it had yet to give back would
// stay there for good; from 3.12 on the interpreter would also warn of a
// fork in a process with more than one thread).
struct GiveBack {
    std::vector<void *> pages;
    size_t bytes = 0;  // of each
    pthread_t thread{};
    std::atomic<bool> done{false};
    std::atomic<long> task{0};  // the thread's id with the system (Linux), once it runs
    GiveBack *next = nullptr;
};

struct GivingBack {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    GiveBack *running = nullptr;  // under `lock`
    bool joined_at_fork = false;  // the fork handlers below are in place
};
inline GivingBack giving_back;

inline void *give_back_thread(void *arg) {
    GiveBack &g = *static_cast<GiveBack *>(arg);
#if defined(__linux__)
    g.task.store((long)syscall(SYS_gettid));
#endif
    for (void *p : g.pages) unmap_pages(p, g.bytes);
    g.done.store(true);
    return nullptr;
}

// Joins g's thread and frees g.  `gone`: only once the system has let the
// thread go, so that a fork that follows counts no thread of ours (a join
// returns as the thread wakes its joiners, a few steps before it ends).
inline void join(GiveBack *g, bool gone) {
    pthread_join(g->thread, nullptr);
#if defined(__linux__)
    const long task = g->task.load();
    for (int tries = 0; gone && task && tries < 100000; ++tries) {  // a few microseconds as a rule; a second at most
        if (syscall(SYS_tgkill, (long)getpid(), task, 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::microseconds(10));
    }
#else
    (void)gone;
#endif
    delete g;
}

// Joins the threads that are done, or with `all` every one; `lock` held.
inline void join_threads(bool all) {
    for (GiveBack **link = &giving_back.running; GiveBack *g = *link;) {
        if (all || g->done.load()) {
            *link = g->next;
            join(g, all);
        } else {
            link = &g->next;
        }
    }
}

inline void before_fork() {
    pthread_mutex_lock(&giving_back.lock);
    join_threads(true);
}
inline void after_fork() { pthread_mutex_unlock(&giving_back.lock); }

// Hands `pages` to a thread of their own: true, and `pages` left empty,
// where one started.
inline bool give_back_apart(std::vector<void *> &pages, size_t bytes) {
    GiveBack *g = new (std::nothrow) GiveBack;
    if (!g) return false;
    g->pages.swap(pages);
    g->bytes = bytes;
    pthread_mutex_lock(&giving_back.lock);
    join_threads(false);
    if (!giving_back.joined_at_fork)
        giving_back.joined_at_fork = pthread_atfork(before_fork, after_fork, after_fork) == 0;
    // the thread takes no signal: each goes to a thread of Python's, and wakes it where it sleeps
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    const bool started = giving_back.joined_at_fork && pthread_create(&g->thread, nullptr, give_back_thread, g) == 0;
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (started) {
        g->next = giving_back.running;
        giving_back.running = g;
    }
    pthread_mutex_unlock(&giving_back.lock);
    if (!started) {
        pages.swap(g->pages);
        delete g;
    }
    return started;
}
#else
// No fork here: a thread that gives back may outlive the call.
inline void *map_pages(size_t bytes) { return ::operator new(bytes); }
inline void unmap_pages(void *p, size_t) { ::operator delete(p); }
inline bool give_back_apart(std::vector<void *> &pages, size_t bytes) {
    try {
        std::thread([bytes](std::vector<void *> owned) {
            for (void *p : owned) unmap_pages(p, bytes);
        }, std::move(pages)).detach();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
#endif

} // namespace detail

// Blocks of kPerBlock items of T, each whole pages from the system, for what
// long work makes by the hundred megabytes; given back when the object ends,
// or when asked.
template <class T, size_t kPerBlock>
class Blocks {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "blocks hold plain values");

public:
    static constexpr size_t kBytes = sizeof(T) * kPerBlock;

    Blocks() = default;
    Blocks(const Blocks &) = delete;
    Blocks &operator=(const Blocks &) = delete;
    ~Blocks() { give_back(); }

    // A new block after the others; std::bad_alloc where there is no room for it.
    T *add() {
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 8);
        void *block = detail::map_pages(kBytes);
        blocks_.push_back(block);  // within the capacity: no throw
        return static_cast<T *>(block);
    }
    size_t size() const { return blocks_.size(); }
    T *operator[](size_t k) const { return static_cast<T *>(blocks_[k]); }

    // Every block given back: apart where there are kGivenBackApart bytes or
    // more and a thread can start, else here.
    void give_back() {
        if (blocks_.size() * kBytes >= kGivenBackApart && detail::give_back_apart(blocks_, kBytes)) return;
        for (void *block : blocks_) detail::unmap_pages(block, kBytes);
        blocks_.clear();
    }

private:
    std::vector<void *> blocks_;
};

// A new list of n slots, filled by a long loop, that no Python code can
// reach before it is full.  Python code reaches every list the collector
// tracks through gc.get_objects(), and a list fresh from PyList_New(n) would
// show it empty slots.  The loop lets Python code in only through this
// list's step() (signal handlers, pending calls, other threads, and from 3.12
// on a collection due), and from the first time it may the list is out of the
// collector's sight until done(); making an item must run no Python code of
// its own (no collected objects among the items, whose allocation could
// start a collection).  A list shorter than LongLoop::kStride never leaves
// the collector's sight, and costs nothing more.
class UnseenList {
public:
    // Allocating the list may start a collection before 3.12.
    explicit UnseenList(Py_ssize_t n) : list_(stay_if_ended([n] { return PyList_New(n); })) {}
    explicit operator bool() const { return bool(list_); }
    void set(Py_ssize_t i, PyObject *item) { PyList_SET_ITEM(list_.get(), i, item); }  // steals

    // LongLoop::step for step i of the fill.
    bool step(size_t i) {
        if (KV_LIKELY(!LongLoop::at_stride(i))) return true;
        if (!hidden_) {
            PyObject_GC_UnTrack(list_.get());
            hidden_ = true;
        }
        return loop_.step(i);
    }

    PyObject *done() {
        if (hidden_) PyObject_GC_Track(list_.get());
        return list_.release();
    }

private:
    Ref list_;  // a list given up unfinished is freed, tracked or not, as any list may be
    bool hidden_ = false;
    LongLoop loop_;
};

} // namespace kvtk
