// The ending signals: every signal whose default would end a program, which
// the editor catches to rescue its form and formedit-pdf to remove its
// unfinished PDF. One list for both programs, so that they never differ; it
// needs nothing but the C library.
#pragma once

#include <signal.h>

// The ending signals of a fixed number. The real-time signals, SIGRTMIN to
// SIGRTMAX, are ending signals too; their range is known only at run time.
inline constexpr int FIXED_ENDING_SIGNALS[] = {
    SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The range of the real-time signals. SIGRTMIN and SIGRTMAX are calls into
// the C library, which a signal handler may not make: a program reads the
// range once, before it installs a handler, and the handler uses that.
struct RealTimeSignals {
    int first;
    int last;
};
inline RealTimeSignals realTimeSignals() { return {SIGRTMIN, SIGRTMAX}; }

// Whether the signal is an ending signal, the real-time ones those of the
// range; safe in a signal handler.
constexpr bool isEndingSignalOf(int signal, RealTimeSignals realTime) {
    if (signal >= realTime.first && signal <= realTime.last) return true;
    for (const int ending : FIXED_ENDING_SIGNALS) {
        if (signal == ending) return true;
    }
    return false;
}

// Calls the action with every ending signal: the fixed ones, then the
// real-time range.
template <class Action>
void forEachEndingSignal(RealTimeSignals realTime, Action action) {
    for (const int signal : FIXED_ENDING_SIGNALS) action(signal);
    for (int signal = realTime.first; signal <= realTime.last; ++signal) action(signal);
}

// Adds every ending signal to the set.
inline void addEndingSignals(sigset_t& set, RealTimeSignals realTime) {
    forEachEndingSignal(realTime, [&set](int signal) { sigaddset(&set, signal); });
}
