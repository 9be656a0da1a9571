// Work that may run for seconds: a computation in plain C++, or a loop that
// builds millions of objects.  It lets other threads run and acts on pending
// signals as it goes, so that Ctrl-C stops it and no other thread (the main
// one, where signal handlers run, among them) waits for its whole length.
// And what it builds stays out of reach of the Python code that may run in
// the meantime until it is whole.
#pragma once
#include "core.hpp"
#include <chrono>
#include <thread>
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace kvtk {

using LongClock = std::chrono::steady_clock;

// How far apart long work hands the interpreter lock over: twice the
// interpreter's own switch interval.  A thread that waits for the lock asks
// the holder for it once a switch interval has passed without a switch, and
// only an asked holder waits, on releasing the lock, for the asker to take
// it.  Turns closer together than the interval would each count as a switch
// and keep the waiting thread from ever asking: the holder would take the
// lock straight back every time.
constexpr std::chrono::milliseconds kHandOverEvery{6};

// Takes the interpreter lock back after PyEval_SaveThread.  A finalizing
// interpreter ends a thread that asks for its lock, and glibc ends a thread
// by unwinding its stack: every object held on the way would then be
// released without the lock while the interpreter tears itself down.  Such
// a thread stops here instead, untouched, until the process ends.
inline void take_lock_back(PyThreadState *state) {
#if defined(__GLIBCXX__)
    try {
        PyEval_RestoreThread(state);
    } catch (abi::__forced_unwind &) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
#else
    PyEval_RestoreThread(state);
#endif
}

// A loop that holds the lock and may run long: step(i) for each step i.
// Every 1024th step acts on a pending signal, and hands the lock over to
// any thread that has asked for it once kHandOverEvery has passed since the
// last time; false with the exception set (KeyboardInterrupt for Ctrl-C).
class LongLoop {
public:
    bool step(size_t i) { return KV_LIKELY((i & 1023) != 1023) || pause(); }

private:
    KV_COLD bool pause() {
        const LongClock::time_point now = LongClock::now();
        if (now - handed_over_ >= kHandOverEvery) {
            take_lock_back(PyEval_SaveThread());
            handed_over_ = LongClock::now();
        }
        return PyErr_CheckSignals() == 0;
    }

    LongClock::time_point handed_over_{};  // never yet: the first pause hands over
};

// Whether this is the main thread, the one where Python runs signal
// handlers, as the threading module knows it.  Where it cannot tell (not
// imported, so that no other thread runs Python; or broken) the answer is
// yes, which only costs the work some speed.  False with the exception set
// where asking raised one that is no error (KeyboardInterrupt from a signal
// handler, say).
inline bool in_main_thread(bool &main) {
    main = true;
    Ref threading(PyImport_GetModule(KV_STR("threading")));
    Ref thread(threading ? PyObject_CallMethodNoArgs(threading.get(), KV_STR("main_thread")) : nullptr);
    Ref ident(thread ? PyObject_GetAttr(thread.get(), KV_STR("ident")) : nullptr);
    const unsigned long id = ident ? PyLong_AsUnsignedLong(ident.get()) : (unsigned long)-1;
    if (PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_Exception)) return false;
        PyErr_Clear();
        return true;
    }
    main = !ident || id == PyThread_get_thread_ident();
    return true;
}

// A computation that touches no Python object and may run long, asking
// go_on() between its steps.  The first call gives the interpreter lock up
// for the rest of the work.  In the main thread later ones take it back, at
// most every 10 ms, to act on pending signals; elsewhere signals are not
// acted on, and the work runs free.  hold() (or the end of the object)
// takes the lock back for good.  Work that ends before its first go_on()
// never touches the lock.
class LongWork {
public:
    LongWork() = default;
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;
    ~LongWork() { hold(); }

    // False with the exception set when a signal handler raised; the lock is then held.
    bool go_on() {
        if (released_) {
            if (!main_ || LongClock::now() - checked_ < kCheckEvery) return true;
            hold();
        } else if (!in_main_thread(main_)) {  // the first call: each later one finds the lock released
            return false;
        }
        if (PyErr_CheckSignals() != 0) return false;
        checked_ = LongClock::now();
        released_ = PyEval_SaveThread();
        return true;
    }

    // The lock held again: before anything that uses Python after the work.
    void hold() {
        if (!released_) return;
        PyThreadState *state = released_;
        released_ = nullptr;
        take_lock_back(state);
    }

private:
    // A signal waits no longer than this; taking the lock back may wait a
    // switch interval for it, a third of the main thread's time at most.
    static constexpr std::chrono::milliseconds kCheckEvery{10};

    PyThreadState *released_ = nullptr;
    bool main_ = true;
    LongClock::time_point checked_{};
};

// A new list of n slots, filled by a long loop, that no Python code can
// reach before it is full.  Python code reaches every list the collector
// tracks through gc.get_objects(), and a list fresh from PyList_New(n) would
// show it empty slots.  The loop lets Python code in only through this
// list's step() (signal handlers, other threads, and from 3.12 on a
// collection due), and from the first time it may the list is out of the
// collector's sight until done(); making an item must run no Python code of
// its own (no collected objects among the items, whose allocation could
// start a collection).  A list shorter than 1024 never leaves the
// collector's sight, and costs nothing more.
class UnseenList {
public:
    explicit UnseenList(Py_ssize_t n) : list_(PyList_New(n)) {}
    explicit operator bool() const { return bool(list_); }
    void set(Py_ssize_t i, PyObject *item) { PyList_SET_ITEM(list_.get(), i, item); }  // steals

    // LongLoop::step for step i of the fill.
    bool step(size_t i) {
        if (KV_LIKELY((i & 1023) != 1023)) return true;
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
