#pragma once

#include <QString>
#include <QStringList>

// A power cut in the middle of an act of the test program: the program runs again as a child,
// does the act its environment names between ActBegins and ActEnds, and is killed at a chosen
// moment of it; the test then finds on disk what a new start would. The child is traced
// (ptrace), so its code runs as the program's own does, with no hook in it. The moments are the
// changes the child's main thread makes to the directory tree (a file or directory renamed,
// linked, made or removed): each one ends a step that a cut can part from the next, and the child
// is killed right before the chosen one runs.
class TPowerCut
{
public:
    enum TResult {
        Cut,      // killed before the change
        Finished, // the act ended before that change; exitCode holds the child's exit code
        Failed,   // the child could not be run, or ended otherwise (why says how)
        Untraced, // this system lets no program trace its child
    };
    // Runs the child with the variables ("NAME=value") added to its environment, and kills it
    // before its change number `at` (from 0) after ActBegins.
    static TResult Run(const QStringList& environment, int at, int* exitCode, QString* why);
    // In the child: the act begins, and ends. A program not started by Run goes on at once.
    static void ActBegins();
    static void ActEnds();
};
