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

// For step `i` of a loop that holds the lock: every 1024th step lets other
// threads run and acts on a pending signal; false with the exception set
// (KeyboardInterrupt for Ctrl-C).  Releasing the lock hands it over to a
// thread that has asked for it.
KV_COLD inline bool let_others_in_now() {
    take_lock_back(PyEval_SaveThread());
    return PyErr_CheckSignals() == 0;
}
inline bool let_others_in(size_t i) { return KV_LIKELY((i & 1023) != 1023) || let_others_in_now(); }

// A computation that touches no Python object and may run long, asking
// go_on() between its steps.  The first call gives the interpreter lock up
// for the rest of the work; later ones take it back, at most every
// kCheckEvery, to act on pending signals.  hold() (or the end of the object)
// takes it back for good.  Work that ends before its first go_on() never
// touches the lock.
class LongWork {
public:
    LongWork() = default;
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;
    ~LongWork() { hold(); }

    // False with the exception set when a signal handler raised; the lock is then held.
    bool go_on() {
        if (released_) {
            if (Clock::now() - checked_ < kCheckEvery) return true;
            hold();
        }
        if (PyErr_CheckSignals() != 0) return false;
        checked_ = Clock::now();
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
    using Clock = std::chrono::steady_clock;
    // Twice the interpreter's own switch interval: a pending signal waits no
    // longer than this, and the work, which may wait a switch interval for
    // the lock to come back, spends at most a third of its time waiting.
    static constexpr std::chrono::milliseconds kCheckEvery{10};

    PyThreadState *released_ = nullptr;
    Clock::time_point checked_{};
};

// A new list of n slots, filled by a long loop, that no Python code can
// reach before it is full.  Python code reaches every list the collector
// tracks through gc.get_objects(), and a list fresh from PyList_New(n) would
// show it empty slots.  The loop lets Python code in only through this
// list's let_others_in() (signal handlers, other threads, and from 3.12 on a
// collection due), and from the first time it does the list is out of the
// collector's sight until done(); making an item must run no Python code of
// its own (no collected objects among the items, whose allocation could
// start a collection).  A list shorter than let_others_in's stride never
// leaves the collector's sight, and costs nothing more.
class UnseenList {
public:
    explicit UnseenList(Py_ssize_t n) : list_(PyList_New(n)) {}
    explicit operator bool() const { return bool(list_); }
    void set(Py_ssize_t i, PyObject *item) { PyList_SET_ITEM(list_.get(), i, item); }  // steals

    // kvtk::let_others_in for step i of the fill.
    bool let_others_in(size_t i) {
        if (KV_LIKELY((i & 1023) != 1023)) return true;
        if (!hidden_) {
            PyObject_GC_UnTrack(list_.get());
            hidden_ = true;
        }
        return let_others_in_now();
    }

    PyObject *done() {
        if (hidden_) PyObject_GC_Track(list_.get());
        return list_.release();
    }

private:
    Ref list_;  // a list given up unfinished is freed, tracked or not, as any list may be
    bool hidden_ = false;
};

} // namespace kvtk
