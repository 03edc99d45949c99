#include "ui/one_program.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace OneProgram {

namespace {

constexpr int kAnswerWait = 3000;  // ms a later start waits for the running one to answer
const QByteArray kAsk = "forward\n";
const QByteArray kAnswer = "ok\n";

// Asks the program listening on name to come forward; true when one answered.
bool AskRunning(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerWait))
        return false;
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(kAnswerWait))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerWait))
        answer += socket.readAll();
    return answer.startsWith(kAnswer.left(2));
}

}  // namespace

QString NameFor(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical =
        info.canonicalFilePath().isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("addressbook-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(24)));
}

bool Claim(const QString& folder, std::function<void()> comeForward)
{
    const QString name = NameFor(folder);
    if (AskRunning(name))
        return false;
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // Taken: by a program that started at the same moment, or left by one that crashed.
        if (AskRunning(name)) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(name);
        // Still nothing to listen on: the book opens all the same, only unguarded.
        server->listen(name);
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, comeForward] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, comeForward] {
                if (!socket->readAll().contains('\n'))
                    return;
                socket->write(kAnswer);
                socket->flush();
                comeForward();
            });
        }
    });
    return true;
}

}  // namespace OneProgram
