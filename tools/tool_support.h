#pragma once
// What the command-line tools share: their output and failure lines, and file names.
// (Building a file beside its target and moving it into place whole is store/file_replacement.h.)
#include "error.h"

#include <QString>
#include <cstdio>
#include <string>

namespace tool {

// One line of text in UTF-8 to the stream.
inline void Print(FILE* to, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
    std::fputc('\n', to);
}

// "NAME: message" on standard error, each of the message's lines as a line; the exit status of
// a failed run.
inline int Fail(const char* name, const QString& message)
{
    Print(stderr, QString::fromUtf8(name) + QStringLiteral(": ") + WithLineFeeds(message));
    return 1;
}

// The folder part of path ("." for a bare name).
inline std::string ParentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tool
