#pragma once
// What can go wrong between this program and a CardDAV server, with the Korean text the user
// reads. Every failure of the sync is one of these.
#include "store/errors.h"

#include <QByteArray>
#include <QString>

class ESyncError : public EError {
public:
    enum class Kind {
        HostNotFound,   // the name does not resolve
        Unreachable,    // refused, timed out, closed in the middle
        WrongPassword,  // 401
        Forbidden,      // 403 outside the cases the protocol gives a meaning
        NotCardDav,     // no DAV answer where one was asked for
        NoAddressBook,  // a DAV server without an address book for this user
        Certificate,    // a certificate nobody vouches for; see Fingerprint()
        Server,         // any other answer the sync cannot go on with
        Local,          // the book or the sync state on this computer
    };
    ESyncError(Kind kind, QString message, QString detail = {})
        : EError(std::move(message)), kind_(kind), detail_(std::move(detail))
    { }
    Kind GetKind() const { return kind_; }
    // More about the failure for a log or the command line (status line, URL).
    const QString& Detail() const { return detail_; }

    // For Certificate: the host, and the SHA-256 fingerprint of the certificate it showed
    // ("AB:CD:…").
    QString host;
    QString fingerprint;

private:
    Kind kind_;
    QString detail_;
};
