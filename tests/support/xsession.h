#pragma once
// A private desktop for tests that type real keys: an X server (Xvfb), optionally a session bus
// and the fcitx5 input method framework with its Hangul engine. Started before the application
// object exists, so that Qt connects to them; every process is ended when the desktop goes, and
// also when the test process dies.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class PrivateDesktop {
public:
    enum class Input {
        NoBus,    // no session bus at all
        BusOnly,  // a session bus with no input method framework on it (Qt set up for fcitx)
        Fcitx5,   // fcitx5 with its Hangul engine, Latin keyboard first
        IBus,     // ibus-daemon with ibus-hangul, no engine chosen yet
    };

    // Starts everything; on failure Why() says what could not start. The environment of this
    // process is set for Qt: DISPLAY, the bus address (a dead one without a bus), the platform
    // and input method module, a private configuration folder.
    bool Start(Input input)
    {
        if (!dir_.isValid())
            return Fail(QStringLiteral("no temporary folder"));
        // -noreset: the server would start afresh when its last client leaves, and a window
        // manager connecting in that moment finds no display.
        const QByteArray display =
            Spawn({"Xvfb", "-displayfd", "%FD", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  QStringLiteral("xvfb.log"), kStartMs);
        if (display.isEmpty())
            return Fail(QStringLiteral("no X server could be started (Xvfb)"), true);
        setenv("DISPLAY", (":" + display).constData(), 1);
        // A window manager, as on a desktop: it activates the windows that ask for it. Windows
        // shown before it manages the screen would be left where they are, unmanaged.
        if (Spawn({"openbox", "--sm-disable"}, QStringLiteral("openbox.log"), 0).isNull())
            return Fail(QStringLiteral("openbox could not be started"));
        if (!WindowManagerReady(pids_.back()))
            return Fail(QStringLiteral("openbox does not manage the screen:\n") + Log(QStringLiteral("openbox.log")));
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const QByteArray config = QFile::encodeName(dir_.filePath(QStringLiteral("config")));
        setenv("XDG_CONFIG_HOME", config.constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))).constData(), 1);
        // The frameworks keep caches there (IBus its engine registry): nothing shared with
        // another run.
        setenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))).constData(), 1);
        unsetenv("XMODIFIERS");
        unsetenv("IBUS_ADDRESS");
        setenv("QT_IM_MODULE", "", 1);
        if (input == Input::NoBus) {
            // No session bus at all: an address where nothing listens, so that nothing is
            // launched in its place either.
            setenv("DBUS_SESSION_BUS_ADDRESS",
                   ("unix:path=" + QFile::encodeName(dir_.filePath(QStringLiteral("no-bus")))).constData(), 1);
            return true;
        }
        const QByteArray bus = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=%FD",
                                      "--address=unix:path=" + QFile::encodeName(dir_.filePath(QStringLiteral("bus")))},
                                     QStringLiteral("dbus.log"), kStartMs);
        if (bus.isEmpty())
            return Fail(QStringLiteral("no D-Bus session could be started (dbus-daemon)"), true);
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
        if (input == Input::BusOnly) {
            // Qt is set up for fcitx, which is not running: the common left-over of a desktop
            // where the framework was removed or has not started.
            setenv("QT_IM_MODULE", "fcitx", 1);
            return true;
        }
        if (input == Input::IBus) {
            setenv("QT_IM_MODULE", "ibus", 1);
            if (Spawn({"ibus-daemon", "--panel=disable", "--xim=false"}, QStringLiteral("ibus.log"), 0).isNull())
                return Fail(QStringLiteral("ibus-daemon could not be started"));
            return true;
        }
        // Latin keyboard first, Hangul second: the framework starts in Latin mode.
        QDir().mkpath(QString::fromLocal8Bit(config) + QStringLiteral("/fcitx5"));
        QFile profile(QString::fromLocal8Bit(config) + QStringLiteral("/fcitx5/profile"));
        if (!profile.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write the fcitx5 profile"));
        profile.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=hangul\n\n"
                      "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                      "[Groups/0/Items/1]\nName=hangul\nLayout=\n\n"
                      "[GroupOrder]\n0=Default\n");
        profile.close();
        setenv("QT_IM_MODULE", "fcitx", 1);
        if (Spawn({"fcitx5", "--disable=wayland"}, QStringLiteral("fcitx5.log"), 0).isNull())
            return Fail(QStringLiteral("fcitx5 could not be started"));
        return true;
    }

    QString Why() const { return why_; }
    // Only a missing X server or session bus excuses a test; anything else is a fault of the
    // set-up.
    bool MaySkip() const { return maySkip_; }
    QString Log(const QString& name) const
    {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    ~PrivateDesktop()
    {
        // The last started first: fcitx5 and the bus before the X server they use.
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) {
            ::kill(*it, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(*it, nullptr, WNOHANG) == 0; ++i)
                ::usleep(20000);
            if (::waitpid(*it, nullptr, WNOHANG) == 0) {
                ::kill(*it, SIGKILL);
                ::waitpid(*it, nullptr, 0);
            }
        }
    }

private:
    bool Fail(const QString& why, bool maySkip = false)
    {
        why_ = why;
        maySkip_ = maySkip;
        return false;
    }

    // Whether the window manager pid has taken the screen: it names its check window on the root
    // window once it manages it (asked of the X server with xprop). False when it ended first.
    static bool WindowManagerReady(pid_t pid)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            const pid_t xprop = ::fork();
            if (xprop < 0)
                return false;
            if (xprop == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                // Fails while the property is not there yet.
                ::execlp("sh", "sh", "-c", "xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q 'window id'",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(xprop, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            ::usleep(50000);
        }
        return false;
    }

    // Starts a program with its output in a log file. "%FD" in an argument is replaced by the
    // number of a pipe on which the program reports when it is ready; then the first line it
    // writes there is returned (empty when it wrote none within waitMs). Without "%FD" a
    // non-null empty text tells that the program was started (it could be executed).
    QByteArray Spawn(std::vector<QByteArray> args, const QString& log, int waitMs)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        // Closed by a successful exec; the child writes into it when the exec fails.
        int execFds[2];
        if (::pipe2(execFds, O_CLOEXEC) != 0)
            return {};
        for (QByteArray& a : args)
            a.replace("%FD", QByteArray::number(fds[1]));
        const QByteArray logPath = QFile::encodeName(dir_.filePath(log));
        const pid_t pid = ::fork();
        if (pid < 0)
            return {};
        if (pid == 0) {
            // Ends with the test, however the test ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            ::close(execFds[0]);
            const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            std::vector<char*> argv;
            for (QByteArray& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            const int error = errno;
            (void)!::write(execFds[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(fds[1]);
        ::close(execFds[1]);
        int error = 0;
        ssize_t n;
        while ((n = ::read(execFds[0], &error, sizeof error)) < 0 && errno == EINTR) { }
        ::close(execFds[0]);
        if (n > 0) {
            // Not installed or not executable.
            ::waitpid(pid, nullptr, 0);
            ::close(fds[0]);
            return {};
        }
        pids_.push_back(pid);
        QByteArray line;
        if (waitMs > 0) {
            pollfd p{fds[0], POLLIN, 0};
            int left = waitMs;
            while (left > 0 && !line.contains('\n')) {
                if (::poll(&p, 1, 100) > 0) {
                    char buf[256];
                    const ssize_t n = ::read(fds[0], buf, sizeof buf);
                    if (n <= 0)
                        break;
                    line.append(buf, n);
                }
                left -= 100;
            }
            line = line.left(line.indexOf('\n')).trimmed();
        } else {
            line = QByteArray("");
        }
        ::close(fds[0]);
        return line;
    }

    // How long a program of the desktop may take to come up, on a busy machine too.
    static constexpr int kStartMs = 30000;

    QTemporaryDir dir_;
    QString why_;
    bool maySkip_ = false;
    std::vector<pid_t> pids_;
};

}  // namespace testsupport

// ---- Windows as the X server shows them, and real input through it (xdotool) ---------------------
#include "pixels.h"
#include "waiting.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Runs xdotool with the arguments while the application goes on handling its events.
inline bool XdoTool(const QStringList& args)
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), args);
    if (!xdo.waitForStarted(kWaitMs) || !WaitForEnd(xdo))
        return false;
    return xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
}

// The window (an X window id) as the X server shows it now; null when it cannot be read.
inline QImage GrabWindow(const QString& window)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/grab-XXXXXX.png"));
    if (!file.open())
        return {};
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), window, file.fileName()});
    if (!import.waitForStarted(kWaitMs) || !WaitForEnd(import) || import.exitCode() != 0)
        return {};
    return QImage(file.fileName());
}

// Whether a window's picture shows dark text on a light face: drawn, and not the black screen
// that stands where a window is before it is drawn.
inline bool ShowsText(const QImage& face)
{
    const int dark = CountPixelsNear(face, face.rect(), Qt::black);
    return !face.isNull() && dark >= 30 && dark * 4 < face.width() * face.height();
}

// Waits until the window (an X window id) shows its text.
inline bool WaitUntilDrawn(const QString& window)
{
    return WaitFor([&] { return ShowsText(GrabWindow(window)); });
}

// What the X server reports about a window's structure (its sizes, moves, maps), as xev prints
// it, from the moment Watch() returns on.
class WindowEvents {
public:
    ~WindowEvents()
    {
        if (xev_.state() != QProcess::NotRunning) {
            xev_.kill();
            xev_.waitForFinished(5000);
        }
    }

    // Starts listening. xev says nothing when it is ready: a property of the window is set
    // until the change comes through, and from then on it hears everything.
    bool Watch(const QString& window)
    {
        xev_.start(QStringLiteral("xev"),
                   {QStringLiteral("-id"), window, QStringLiteral("-event"), QStringLiteral("structure"),
                    QStringLiteral("-event"), QStringLiteral("property")});
        if (!xev_.waitForStarted(kWaitMs))
            return false;
        return WaitFor([&] {
            QProcess::execute(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), window, QStringLiteral("-f"), QStringLiteral("_TEST_LISTENING"),
                               QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("_TEST_LISTENING"),
                               QStringLiteral("1")});
            return Seen().contains(QLatin1String("_TEST_LISTENING"));
        });
    }

    // Everything reported so far.
    QString Seen()
    {
        seen_ += QString::fromLocal8Bit(xev_.readAllStandardOutput());
        return seen_;
    }

    // Whether the window has been given that size since Watch().
    bool SawSize(int width, int height)
    {
        return Seen().contains(QStringLiteral("width %1, height %2,").arg(width).arg(height));
    }

private:
    QProcess xev_;
    QString seen_;
};

// A left click in the middle of the widget, with the X pointer.
inline bool ClickOn(const QWidget* widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return XdoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                    QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Types the text key by key, as the keyboard would.
inline bool TypeKeys(const QString& keys)
{
    return XdoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
}

inline bool PressKey(const QString& key)
{
    return XdoTool({QStringLiteral("key"), key});
}

// The command line without `flag`; `found` tells whether it was there.
inline std::vector<char*> WithoutFlag(int argc, char** argv, const char* flag, bool* found)
{
    std::vector<char*> args;
    *found = false;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == flag)
            *found = true;
        else
            args.push_back(argv[i]);
    }
    return args;
}

// Runs the test class (constructed from the desktop and whether it came up) on a private
// desktop with the given input; off any screen when the desktop cannot start, where the test
// skips.
template <class Test> int RunOnDesktop(PrivateDesktop& desktop, PrivateDesktop::Input input, std::vector<char*> args)
{
    const bool up = desktop.Start(input);
    if (!up)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int count = int(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    Test test(&desktop, up);
    return QTest::qExec(&test, count, args.data());
}

}  // namespace testsupport
