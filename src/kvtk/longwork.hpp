// Work that may run for seconds: a computation in plain C++ that gives the
// interpreter lock up while it runs (LongWork), or a loop that builds
// millions of objects with the lock held (LongLoop, UnseenList).  Either lets
// other threads run and acts on pending signals as it goes, so that Ctrl-C
// stops it and no other thread waits for its whole length; what a loop builds
// stays out of reach of the Python code that may run meanwhile until it is
// whole.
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
// A module that does long work calls prepare_long_work() when it is imported.
#pragma once
#include "core.hpp"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#elif defined(__APPLE__)
#include <pthread.h>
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
// is asked to run its pending calls here: in the main thread it runs them
// (ours with them; and before 3.12 the handlers of pending signals, whose
// exception then stands), as it would at its next chance; elsewhere it does
// nothing.  Only where it could not run them (a full queue, or this inside a
// pending call of its own) is the answer a guess.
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

// -- turns with other threads ----------------------------------------------------

namespace detail {
// sys.getswitchinterval's own C function, from the sys module's method
// table: a program may put anything under that name, and long work calls
// only this, which runs no Python code.  Null until found.
inline std::atomic<PyCFunction> switch_interval_reader{nullptr};
} // namespace detail

// What long work needs of the interpreter before it runs, found where Python
// code may run: when a module that does long work is imported (the
// interpreter's own switch-interval function).  Where the sys module in
// sys.modules is not the interpreter's (a program replaced it), long work
// spaces its turns by the default interval, and a later import looks again.
inline void prepare_long_work() {
    if (detail::switch_interval_reader.load()) return;
    PyObject *modules = PyImport_GetModuleDict();                              // borrowed
    PyObject *sys = modules ? PyDict_GetItemString(modules, "sys") : nullptr;  // borrowed
    PyModuleDef *def = sys && PyModule_Check(sys) ? PyModule_GetDef(sys) : nullptr;
    if (!def || !def->m_methods || std::strcmp(def->m_name, "sys") != 0) return;
    for (PyMethodDef *m = def->m_methods; m->ml_name; ++m) {
        if (std::strcmp(m->ml_name, "getswitchinterval") == 0 && m->ml_flags == METH_NOARGS) {
            detail::switch_interval_reader.store(m->ml_meth);
            return;
        }
    }
}

// The interpreter's default switch interval, and the longest that long work
// spaces its turns by: a thread that waits for the lock asks its holder for it
// once an interval has passed without a switch.
constexpr LongClock::duration kDefaultInterval = std::chrono::milliseconds(5);
constexpr LongClock::duration kLongestInterval = std::chrono::hours(1);

// The interpreter's switch interval into `out`, read with the lock held (the
// default where prepare_long_work() did not find the function); false with
// MemoryError set where its result could not be made.
inline bool switch_interval(LongClock::duration &out) {
    out = kDefaultInterval;
    const PyCFunction read = detail::switch_interval_reader.load();
    if (!read) return true;
    PyObject *seconds = read(nullptr, nullptr);  // a new float; the function uses no module state
    if (!seconds) return false;
    const std::chrono::duration<double> s(PyFloat_AS_DOUBLE(seconds));
    Py_DECREF(seconds);
    if (s.count() > 0)
        out = s < kLongestInterval ? std::chrono::duration_cast<LongClock::duration>(s) : kLongestInterval;
    return true;
}

// How long long work keeps the lock between two turns with other threads (or,
// having given it up, runs before it takes it back to act on signals).  The
// spacing is fixed when the work starts, from the switch interval alone:
// nothing another thread does with the lock stretches it.
//
// In the main thread each turn costs the wait for the lock: up to a switch
// interval where another thread runs Python, which keeps the lock until it is
// asked for it, and where another thread is in a call that holds the lock,
// until that call returns.  The first turn comes kMainFirst intervals into
// the work, the next ones kMainShare intervals apart (an interval counting as
// kLeast at least): the work's own time stays within about a sixth more
// beside a thread running Python, whatever the interval, and a signal waits
// at most kMainShare intervals for the next turn, then for the lock: about
// seven intervals in all (35 ms at the default 5 ms), or what is left of
// another thread's call and a few intervals more.
//
// Elsewhere long work hands the lock over so that other threads, the main one
// among them, wait about as long as they would beside a thread running
// Python: a little more than a switch interval.  A waiting thread asks for
// the lock only once an interval has passed without a switch, and only an
// asked holder waits, on releasing it, for the asker to take it; turns closer
// together than the interval would each restart the waiter's count and keep
// it from ever asking.
class Turns {
public:
    // Reads what the spacing depends on; the lock is held.  False with the
    // exception set where a pending call or signal handler raised one, or
    // memory ran out.
    bool start() {
        const int main = in_main_thread();
        LongClock::duration interval;
        if (main < 0 || !switch_interval(interval)) return false;
        main_ = main != 0;
        const LongClock::duration least = std::max(kLeast, interval);
        spacing_ = main_ ? kMainShare * least : interval + interval / 4;
        next_ = LongClock::now() + (main_ ? kMainFirst * least : spacing_);
        return true;
    }
    bool main() const { return main_; }
    bool due() const { return LongClock::now() >= next_; }
    // The lock is held again, or has just been given up: the next turn.
    void took() { next_ = LongClock::now() + spacing_; }

private:
    static constexpr int kMainFirst = 12, kMainShare = 6;
    static constexpr LongClock::duration kLeast = std::chrono::milliseconds(2);

    bool main_ = true;
    LongClock::duration spacing_{};
    LongClock::time_point next_{};
};

// A loop that holds the lock and may run long: step(i) for each step i.
// Every kStride-th step acts on pending signals, and gives other threads a
// turn when Turns says one is due; false with the exception set (say
// KeyboardInterrupt for Ctrl-C).
class LongLoop {
public:
    static constexpr size_t kStride = 1024;
    static bool at_stride(size_t i) { return (i & (kStride - 1)) == kStride - 1; }

    bool step(size_t i) { return KV_LIKELY(!at_stride(i)) || pause(); }

private:
    KV_COLD bool pause() {
        if (!started_) {
            started_ = true;
            if (!turns_.start()) return false;
        } else if (turns_.due()) {
            take_lock_back(PyEval_SaveThread());
            turns_.took();
        }
        return signals_handled();
    }

    Turns turns_;
    bool started_ = false;
};

// A computation that touches no Python object and may run long, asking
// go_on() between its steps.  Outside the main thread the first call gives
// the interpreter lock up for the rest of the work, and signals are not acted
// on (Python runs their handlers in the main thread alone).  In the main
// thread the work keeps the lock, acting on pending signals at each call,
// until Turns says a turn is due: taking the lock back costs that thread up
// to a switch interval where another thread runs Python, which a short solve
// should not pay.  From then on it gives the lock up, and takes it back to
// act on signals each time a turn is due.  hold() (or the end of the object)
// takes the lock back for good.  Work that ends before its first go_on()
// never touches the lock.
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
        case Stage::released: return !turns_.main() || !turns_.due() || turn();
        case Stage::keeping: return keep();
        case Stage::starting: return start();
        default: return true;  // the work is over
        }
    }

    // The lock held again: before anything that uses Python after the work.
    void hold() {
        if (stage_ == Stage::released) take_lock_back(released_);
        stage_ = Stage::over;
    }

private:
    enum class Stage {
        starting,  // not asked yet, the lock held
        keeping,   // in the main thread, the lock held until a turn is due
        released,  // the lock given up
        over,      // the lock held for good
    };

    KV_COLD bool start() {
        if (!turns_.start()) {
            stage_ = Stage::over;
            return false;
        }
        if (turns_.main()) {
            stage_ = Stage::keeping;
            return keep();
        }
        release();
        return true;
    }

    KV_COLD bool keep() {
        if (!signals_handled()) {
            stage_ = Stage::over;
            return false;
        }
        if (turns_.due()) {
            release();
            turns_.took();
        }
        return true;
    }

    KV_COLD bool turn() {
        take_lock_back(released_);
        if (!signals_handled()) {
            stage_ = Stage::over;
            return false;
        }
        release();
        turns_.took();
        return true;
    }

    void release() {
        released_ = PyEval_SaveThread();
        stage_ = Stage::released;
    }

    Stage stage_ = Stage::starting;
    PyThreadState *released_ = nullptr;
    Turns turns_;
};

// Storage that long work made and that takes long to give back to the system
// (some 6 ms for every 100 MB), once a signal stopped the work: given back on
// a thread of its own, which touches nothing of Python, so that the exception
// reaches the caller at once.  Given back here, with the lock held, it would
// outlast a switch interval, and a thread that waited for the lock meanwhile
// would have asked for it: the interpreter would hand it over before running
// the caller's next line, and the KeyboardInterrupt would wait for that
// thread's turn, as long as one call of its may hold the lock.  (A thread's
// first free reserves it an allocator arena of its own, address space the
// allocator reuses for later threads.)  Where no thread can be started, it is
// given back here.
template <class Owned>
void give_back_apart(Owned owned) {
    try {
        std::thread([](Owned) {}, std::move(owned)).detach();
    } catch (const std::exception &) {
        // no thread: what `owned` held is freed on the way out, here
    }
}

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
