#pragma once
// One running program per program folder: a second start on the same book brings the running
// program's window to the front and ends, instead of opening a second main window on the book.
// The programs of two different folders run side by side.
//
// The running program listens on a local socket whose name is made from the user and the
// folder's canonical path; a later start that reaches it asks it to come forward.
#include <QString>
#include <functional>

class QLocalServer;

namespace OneProgram {

// The socket name for the program folder `folder`.
QString NameFor(const QString& folder);

// Claims folder for this process. When another program already runs there, that one is asked
// to come to the front and false is returned: this start should end. Otherwise true; from then
// on `comeForward` runs (from the event loop) whenever a later start asks.
// Needs a QCoreApplication.
bool Claim(const QString& folder, std::function<void()> comeForward);

}  // namespace OneProgram
