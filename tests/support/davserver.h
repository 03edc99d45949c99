#pragma once
// A real CardDAV server for a test: Radicale (htpasswd with bcrypt, optionally HTTPS with a
// certificate made here by openssl) or Xandikos (no authentication), each on 127.0.0.1 on a
// free port with a folder of its own, ended with the fixture. A second client writes to it
// with plain HTTP (curl), as a phone would.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

class DavServer {
public:
    enum class Kind { Radicale, Xandikos };

    explicit DavServer(Kind kind = Kind::Radicale, bool https = false) : kind_(kind), https_(https) { }
    ~DavServer() { Kill(); }

    QString user = QStringLiteral("alice");
    QString password = QStringLiteral("비밀 pw1");

    // Starts the server, makes the user's address book and waits until it answers (up to 60 s).
    bool Start()
    {
        if (!dir_.isValid())
            return Fail(QStringLiteral("no temporary folder"));
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return Fail(QStringLiteral("no free port"));
            port_ = probe.serverPort();
        }
        QStringList args;
        QString program;
        if (kind_ == Kind::Radicale) {
            if (!Tool("htpasswd", {"-Bbc", Path("users"), user, password}))
                return false;
            QString cfg = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n").arg(port_);
            if (https_) {
                if (!Tool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                      "/CN=127.0.0.1", "-keyout", Path("key.pem"), "-out", Path("cert.pem")}))
                    return false;
                cfg +=
                    QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(Path("cert.pem"), Path("key.pem"));
            }
            cfg += QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = bcrypt\n"
                                  "[storage]\nfilesystem_folder = %2\n[logging]\nlevel = warning\n")
                       .arg(Path("users"), Path("collections"));
            QFile f(Path("radicale.cfg"));
            if (!f.open(QIODevice::WriteOnly) || f.write(cfg.toUtf8()) < 0)
                return Fail(QStringLiteral("cannot write the configuration"));
            f.close();
            program = QStringLiteral("radicale");
            args = {"--config", Path("radicale.cfg")};
        } else {
            program = QStringLiteral("xandikos");
            args = {"-d", Path("store"), "--defaults", "-l", "127.0.0.1", "-p", QString::number(port_)};
        }
        program_ = program;
        args_ = args;
        if (!Restart())
            return false;
        if (kind_ == Kind::Radicale) {
            const auto made = Curl({"-X", "MKCOL", "-H", "Content-Type: application/xml", "--data-binary",
                                    "<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" "
                                    "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><D:set><D:prop><D:resourcetype>"
                                    "<D:collection/><C:addressbook/></D:resourcetype><D:displayname>연락처"
                                    "</D:displayname></D:prop></D:set></D:mkcol>",
                                    BookUrl()});
            if (made.first != 201)
                return Fail(QStringLiteral("MKCOL answered %1").arg(made.first));
        }
        return true;
    }
    // Starts the server again after Kill, on the same port and folder, and waits for it.
    bool Restart()
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(Path("server.log"), QIODevice::Append);
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(program_, args_);
        if (!process_.waitForStarted(30000))
            return Fail(program_ + QStringLiteral(" did not start"));
        // The server tells nobody when it is ready: it is asked until it answers, ends, or the
        // deadline passes; between questions the wait ends at once if the server does.
        const QDeadlineTimer deadline(60000);
        while (Curl({"-o", "/dev/null", "-w", "%{http_code}", BaseUrl()}).first == 0) {
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return Fail(program_ + QStringLiteral(" does not answer: ") + Log());
            process_.waitForFinished(50);
        }
        return true;
    }
    // Stops it at once, as a crash would.
    void Kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }

    const QString& Why() const { return why_; }
    QString Log() const
    {
        QFile f(const_cast<DavServer*>(this)->Path("server.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(2000)) : QString();
    }
    QString Folder() const { return dir_.path(); }
    QString BaseUrl() const { return QStringLiteral("%1://127.0.0.1:%2/").arg(https_ ? "https" : "http").arg(port_); }
    QString BookPath() const
    {
        return kind_ == Kind::Radicale ? QStringLiteral("/%1/book/").arg(user)
                                       : QStringLiteral("/user/contacts/addressbook/");
    }
    QString BookUrl() const { return BaseUrl() + BookPath().mid(1); }

    // The second client. Each answers with the HTTP status (0: no answer).
    int Put(const QString& name, const QByteArray& card, const QString& ifMatch = {})
    {
        QStringList a{"-X", "PUT", "-H", "Content-Type: text/vcard; charset=utf-8", "--data-binary", "@-"};
        if (!ifMatch.isEmpty())
            a << "-H"
              << "If-Match: " + ifMatch;
        return Curl(a << BookUrl() + name, card).first;
    }
    int Delete(const QString& name) { return Curl({"-X", "DELETE", BookUrl() + name}).first; }
    // The card's bytes as the server keeps them; empty when it has none.
    QByteArray Get(const QString& name, QString* etag = nullptr)
    {
        const auto r = Curl({"-D", Path("headers.txt"), BookUrl() + name});
        if (etag) {
            QFile h(Path("headers.txt"));
            h.open(QIODevice::ReadOnly);
            const QRegularExpression re(QStringLiteral("(?im)^etag:\\s*(\\S+)"));
            *etag = re.match(QString::fromLatin1(h.readAll())).captured(1);
        }
        return r.first == 200 ? r.second : QByteArray();
    }
    // The names of the cards in the book, sorted.
    QStringList Names()
    {
        const auto r = Curl({"-X", "PROPFIND", "-H", "Depth: 1", "-H", "Content-Type: application/xml", "--data-binary",
                             "<propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>", BookUrl()});
        QStringList names;
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?href>([^<]*)</(?:\\w+:)?href>"));
        for (auto it = re.globalMatch(QString::fromUtf8(r.second)); it.hasNext();) {
            const QString href = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
            const QString name = href.section(QLatin1Char('/'), -1);
            if (!name.isEmpty())
                names << name;
        }
        names.sort();
        return names;
    }
    // The cards in the book, their text by name.
    QMap<QString, QByteArray> Cards()
    {
        QMap<QString, QByteArray> cards;
        for (const QString& n : Names())
            cards[n] = Get(n);
        return cards;
    }

    std::pair<int, QByteArray> Curl(QStringList args, const QByteArray& input = {})
    {
        QProcess curl;
        QStringList all{"-s", "-k", "--max-time", "60", "-u", user + ":" + password};
        all << args;
        if (!args.contains(QStringLiteral("-w")))
            all << "-w"
                << "\n%{http_code}";
        curl.start(QStringLiteral("curl"), all);
        curl.write(input);
        curl.closeWriteChannel();
        if (!curl.waitForFinished(90000))
            return {0, {}};
        QByteArray out = curl.readAllStandardOutput();
        const qsizetype nl = out.lastIndexOf('\n');
        const int code = (nl < 0 ? out : out.mid(nl + 1)).trimmed().toInt();
        if (nl >= 0)
            out.truncate(nl);
        return {code, out};
    }

private:
    QString Path(const QString& name) { return dir_.filePath(name); }
    bool Fail(const QString& why)
    {
        why_ = why;
        return false;
    }
    bool Tool(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return Fail(program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError()));
        return true;
    }

    Kind kind_;
    bool https_;
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess process_;
    QString program_;
    QStringList args_;
    QString why_;
};

}  // namespace testsupport
