// The record of a random walk that a failure prints: the book, the seed, how
// many actions ran and the last of them. It is kept in fixed buffers, so that
// a fatal signal handler and the sanitizers' death callback can print it
// without allocating.
#pragma once

#include <QString>

namespace zembra::test::walk_log {

// How many of the last actions a failure prints.
inline constexpr int kRemembered = 30;

// A walk starts: the ring is emptied and the failure handlers installed
// (once per process).
void begin(const QString &book, unsigned seed, int actions);
// The walk ended (its test reports any failure itself).
void end();
// Notes the action about to run (number counted from one).
void note(int number, const QString &description);
// Writes the book, the seed, the number of actions run and the last actions
// to standard error; safe in a signal handler.
void print();

} // namespace zembra::test::walk_log
