#include "ui/hangul_input.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <functional>
#include <memory>
#include <signal.h>

namespace HangulInput {
namespace {

// The name of the Hangul input method in fcitx5 (fcitx5-hangul) and of the engine in IBus
// (ibus-hangul).
const QString kHangul = QStringLiteral("hangul");

// Replies come within milliseconds; a framework that takes longer is treated as absent.
constexpr int kCallTimeoutMs = 2000;

// A focus-in reaches the input method framework through Qt's own connection; a window's first
// focus-in also creates its input context there first. A request that arrives before that lands
// on the input context focused before: it is sent again while the field keeps the focus, by
// when the framework has caught up.
constexpr int kRepeatAfterMs[] = {150, 500};

enum class Framework { Fcitx5, IBus };

// A mode found on entering a field, with the framework it was found in. fcitx5 keeps two things
// per input context: whether an input method is active at all (fcitx5-remote's 2) or the first
// one of the group, the keyboard, is in use (1), and the input method named.
struct Mode {
    Framework framework = Framework::Fcitx5;
    bool active = true;
    QString name;
};

using Found = std::function<void(const Mode&)>;
using Replied = std::function<void(const QDBusMessage&)>;

bool NotRunning(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected"));
}

// A call to an input method framework's service; a framework that is not running is never
// started by it.
QDBusMessage FrameworkCall(const QString& service, const QString& path, const QString& interface, const QString& method,
                           const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    call.setAutoStartService(false);
    return call;
}

// ---- fcitx5: its controller acts on the input context that has the focus ---------------------

QDBusMessage Fcitx5Call(const QString& method, const QVariantList& args = {})
{
    return FrameworkCall(QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                         QStringLiteral("org.fcitx.Fcitx.Controller1"), method, args);
}

// The session bus, when there is one to reach: without an address, libdbus would try to launch
// a bus of its own.
bool SessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFile::exists(runtime + QStringLiteral("/bus"));
}

// ---- IBus: a bus of its own, its address in a file named after the machine and display -------

QString IBusAddress()
{
    QString address = qEnvironmentVariable("IBUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    QString file = qEnvironmentVariable("IBUS_ADDRESS_FILE");
    if (file.isEmpty()) {
        QByteArray display = qgetenv("WAYLAND_DISPLAY");
        QByteArray host = "unix";
        QByteArray number = display;
        if (display.isEmpty()) {
            display = qgetenv("DISPLAY");
            const qsizetype colon = display.indexOf(':');
            if (colon > 0)
                host = display.left(colon);
            number = display.mid(colon + 1);
            const qsizetype dot = number.indexOf('.');
            if (dot >= 0)
                number = number.left(dot);
        }
        if (number.isEmpty())
            return {};
        file = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/ibus/bus/") +
               QString::fromLatin1(QDBusConnection::localMachineId()) + QLatin1Char('-') +
               QString::fromLocal8Bit(host) + QLatin1Char('-') + QString::fromLocal8Bit(number);
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    qint64 pid = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith("IBUS_ADDRESS="))
            address = QString::fromLocal8Bit(line.mid(13));
        else if (line.startsWith("IBUS_DAEMON_PID="))
            pid = line.mid(16).toLongLong();
    }
    // A file left behind by a daemon that has gone names a dead socket.
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return {};
    return address;
}

QDBusConnection IBusConnection()
{
    static const QString kName = QStringLiteral("hangul-input-ibus");
    QDBusConnection connection(kName);
    if (connection.isConnected())
        return connection;
    QDBusConnection::disconnectFromBus(kName);
    const QString address = IBusAddress();
    if (address.isEmpty())
        return QDBusConnection(kName);
    connection = QDBusConnection::connectToBus(address, kName);
    return connection;
}

QDBusMessage IBusCall(const QString& method, const QVariantList& args = {})
{
    return FrameworkCall(QStringLiteral("org.freedesktop.IBus"), QStringLiteral("/org/freedesktop/IBus"),
                         QStringLiteral("org.freedesktop.IBus"), method, args);
}

// The engine's name inside the engine description that GetGlobalEngine hands back: a structure
// of the type name, its attachments, then the name.
QString EngineName(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusVariant outer = qvariant_cast<QDBusVariant>(reply.arguments().first());
    const QDBusArgument description = qvariant_cast<QDBusArgument>(outer.variant());
    if (description.currentType() != QDBusArgument::StructureType)
        return {};
    QString typeName;
    QString name;
    description.beginStructure();
    description >> typeName;
    description.beginMap();
    while (!description.atEnd()) {
        QString key;
        QDBusVariant value;
        description.beginMapEntry();
        description >> key >> value;
        description.endMapEntry();
    }
    description.endMap();
    description >> name;
    return name;
}

// ---- The requests ------------------------------------------------------------------------

class Requests : public QObject {
public:
    explicit Requests(QObject* parent) : QObject(parent) { }

    // Nothing is on its way to a framework and nothing is due to be sent.
    bool Settled() const { return pending_ == 0; }

    void Add(QWidget* field, OnLeave leave)
    {
        if (fields_.contains(field))
            return;
        fields_.insert(field, leave);
        field->installEventFilter(this);
        connect(field, &QObject::destroyed, this, [this](QObject* gone) { fields_.remove(gone); });
        QWidget* window = field->window();
        if (!windows_.contains(window)) {
            windows_.insert(window);
            connect(window, &QObject::destroyed, this, [this](QObject* gone) {
                windows_.remove(gone);
                held_.remove(gone);
            });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            auto* field = static_cast<QWidget*>(watched);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (event->type() == QEvent::FocusIn)
                Entered(field);
            else
                Left(field, reason);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Every call and every later request goes through these two, so that Settled() can tell.
    void OnReply(const QDBusPendingCall& call, Replied done = {})
    {
        ++pending_;
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, done = std::move(done)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    --pending_;
                    if (done)
                        done(w->reply());
                });
    }

    void Later(int ms, std::function<void()> request)
    {
        ++pending_;
        QTimer::singleShot(ms, this, [this, request = std::move(request)] {
            --pending_;
            request();
        });
    }

    // What a window that gives back the mode remembers while the focus is in its fields.
    struct Held {
        bool finding = false;  // the mode on entering is being read
        bool found = false;
        bool leftEarly = false;  // the focus left before the mode was read: give it back then
        Mode mode;
    };

    void Entered(QWidget* field)
    {
        // Sent once Qt's own focus handling, which tells the framework, has run.
        QPointer<QWidget> f(field);
        Later(0, [this, f] {
            if (f && f->hasFocus())
                Ask(f, true);
        });
        for (int ms : kRepeatAfterMs)
            Later(ms, [this, f] {
                if (f && f->hasFocus())
                    Ask(f, false);
            });
    }

    void Left(QWidget* field, Qt::FocusReason reason)
    {
        if (fields_.value(field) != OnLeave::GiveBack)
            return;
        // The window keeps its input context and the mode with it while another window or a
        // popup has the focus; the request is made again when the focus comes back.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        QWidget* next = QApplication::focusWidget();
        if (next && next != field && next->window() == field->window() &&
            fields_.value(next, OnLeave::KeepMode) == OnLeave::GiveBack)
            return;
        QWidget* window = field->window();
        auto it = held_.find(window);
        if (it == held_.end())
            return;
        if (it->finding) {
            it->leftEarly = true;
            return;
        }
        const Held held = *it;
        held_.erase(it);
        if (held.found)
            GiveBack(held.mode);
    }

    void Ask(QWidget* field, bool first)
    {
        Found found;
        if (first && fields_.value(field) == OnLeave::GiveBack) {
            QWidget* window = field->window();
            if (!held_.contains(window)) {
                held_[window].finding = true;
                QPointer<QWidget> w(window);
                found = [this, w](const Mode& mode) { Remember(w, mode); };
            } else {
                // Back in before the mode was read (a click may take the focus out and in
                // again): the mode is given back when the focus leaves for good, not when read.
                held_[window].leftEarly = false;
            }
        }
        // IBus serves the whole program through one input context, made at start: its engine
        // is set once per focus-in.
        const bool ibusToo = first;
        if (!SessionBusReachable() || qgetenv("QT_IM_MODULE").startsWith("ibus")) {
            if (ibusToo)
                AskIBus(found, field);
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            if (ibusToo)
                AskIBus(found, field);
            return;
        }
        // fcitx5 answers in order: the mode read is the one before the switch, and after a mode
        // given back on this connection a moment ago.
        if (found)
            ReadFcitx5Mode(bus, found);
        OnReply(bus.asyncCall(Fcitx5Call(QStringLiteral("SetCurrentIM"), {kHangul}), kCallTimeoutMs),
                [this, found, ibusToo, f = QPointer<QWidget>(field)](const QDBusMessage& reply) {
                    if (NotRunning(reply) && ibusToo)
                        AskIBus(found, f);
                });
    }

    // IBus refuses an engine while its input context is still on its way in: the request is
    // tried again a few times while the field keeps the focus.
    void AskIBus(const Found& found, QPointer<QWidget> field, int tries = 3)
    {
        QDBusConnection ibus = IBusConnection();
        if (!ibus.isConnected()) {
            // No framework answered: there is nothing to give back.
            if (found)
                found({});
            return;
        }
        // Setting the engine anew would end a syllable in composition: only a different engine
        // is replaced. Without a Hangul engine the daemon answers with an error and nothing
        // changes.
        OnReply(ibus.asyncCall(IBusCall(QStringLiteral("GetGlobalEngine")), kCallTimeoutMs),
                [this, found, field, tries](const QDBusMessage& reply) {
                    const QString name = EngineName(reply);
                    if (found)
                        found({Framework::IBus, true, name});
                    QDBusConnection ibus = IBusConnection();
                    if (name == kHangul || !ibus.isConnected())
                        return;
                    OnReply(ibus.asyncCall(IBusCall(QStringLiteral("SetGlobalEngine"), {kHangul}), kCallTimeoutMs),
                            [this, field, tries](const QDBusMessage& set) {
                                if (set.type() == QDBusMessage::ReplyMessage || tries <= 1)
                                    return;
                                Later(kRepeatAfterMs[0], [this, field, tries] {
                                    if (field && field->hasFocus())
                                        AskIBus({}, field, tries - 1);
                                });
                            });
                });
    }

    void Remember(const QPointer<QWidget>& window, const Mode& mode)
    {
        if (!window)
            return;
        auto it = held_.find(window.data());
        if (it == held_.end() || !it->finding)
            return;
        it->finding = false;
        it->found = !mode.name.isEmpty();
        it->mode = mode;
        if (it->leftEarly) {
            const Held held = *it;
            held_.erase(it);
            if (held.found)
                GiveBack(held.mode);
        }
    }

    // The input context's activity and its input method, read together. While the focus is in a
    // control that takes no input (a list, a button), fcitx5 names the keyboard as the input
    // method whatever the activity: an active context that names the group's first input method
    // was read in that state, and which input method it had is not known.
    void ReadFcitx5Mode(QDBusConnection bus, const Found& found)
    {
        struct Reading {
            int replies = 0;
            bool failed = false;
            bool notRunning = false;
            Mode mode;
        };
        auto reading = std::make_shared<Reading>();
        auto answered = [this, reading, found](const QDBusMessage& reply, bool state) {
            if (NotRunning(reply))
                reading->notRunning = true;
            else if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                reading->failed = true;
            else if (state)
                reading->mode.active = reply.arguments().first().toInt() == 2;
            else
                reading->mode.name = reply.arguments().first().toString();
            if (++reading->replies < 2)
                return;
            // Not running: IBus is asked instead.
            if (reading->notRunning)
                return;
            if (reading->failed || reading->mode.name.isEmpty())
                return found({});
            if (!reading->mode.active || reading->mode.name == kHangul)
                return found(reading->mode);
            CheckNotFirst(reading->mode, found);
        };
        OnReply(bus.asyncCall(Fcitx5Call(QStringLiteral("State")), kCallTimeoutMs),
                [answered](const QDBusMessage& reply) { answered(reply, true); });
        OnReply(bus.asyncCall(Fcitx5Call(QStringLiteral("CurrentInputMethod")), kCallTimeoutMs),
                [answered](const QDBusMessage& reply) { answered(reply, false); });
    }

    // An active mode that names the group's first input method is no mode to give back.
    void CheckNotFirst(const Mode& mode, const Found& found)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        OnReply(bus.asyncCall(Fcitx5Call(QStringLiteral("CurrentInputMethodGroup")), kCallTimeoutMs),
                [this, mode, found](const QDBusMessage& group) {
                    if (group.type() != QDBusMessage::ReplyMessage || group.arguments().isEmpty())
                        return found({});
                    OnReply(QDBusConnection::sessionBus().asyncCall(Fcitx5Call(QStringLiteral("InputMethodGroupInfo"),
                                                                               {group.arguments().first().toString()}),
                                                                    kCallTimeoutMs),
                            [mode, found](const QDBusMessage& info) {
                                if (info.type() != QDBusMessage::ReplyMessage || info.arguments().size() < 2)
                                    return found({});
                                const QDBusArgument items = qvariant_cast<QDBusArgument>(info.arguments().at(1));
                                QString first;
                                items.beginArray();
                                if (!items.atEnd()) {
                                    QString layout;
                                    items.beginStructure();
                                    items >> first >> layout;
                                    items.endStructure();
                                }
                                if (first.isEmpty() || first == mode.name)
                                    return found({});
                                found(mode);
                            });
                });
    }

    void GiveBack(const Mode& mode)
    {
        if (mode.framework == Framework::Fcitx5) {
            // Naming the keyboard would do nothing while the focus is in a control that takes no
            // input, where fcitx5 already names it: the context is made inactive instead, which
            // holds whatever control has the focus.
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!mode.active)
                OnReply(bus.asyncCall(Fcitx5Call(QStringLiteral("Deactivate")), kCallTimeoutMs));
            else if (!mode.name.isEmpty() && mode.name != kHangul)
                OnReply(bus.asyncCall(Fcitx5Call(QStringLiteral("SetCurrentIM"), {mode.name}), kCallTimeoutMs));
            return;
        }
        if (mode.name.isEmpty() || mode.name == kHangul)
            return;
        if (QDBusConnection ibus = IBusConnection(); ibus.isConnected())
            OnReply(ibus.asyncCall(IBusCall(QStringLiteral("SetGlobalEngine"), {mode.name}), kCallTimeoutMs));
    }

    int pending_ = 0;  // calls awaiting their reply and requests waiting for their time
    QHash<QObject*, OnLeave> fields_;
    QHash<QObject*, Held> held_;
    QSet<QObject*> windows_;
};

Requests* TheRequests()
{
    static QPointer<Requests> requests;
    if (!requests)
        requests = new Requests(QCoreApplication::instance());
    return requests;
}

}  // namespace

bool Settled()
{
    return TheRequests()->Settled();
}

void AskForHangul(QWidget* field, OnLeave leave)
{
    field->setAttribute(Qt::WA_InputMethodEnabled, true);
    // Windows drawn off any screen have no input context with a framework; a request would only
    // switch whatever other program last had the focus.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    TheRequests()->Add(field, leave);
}

}  // namespace HangulInput
