/*
 * Each query and message call goes through the private part, which settles the role inside the
 * constructor.
 */
#include "SingleApplication.h"

#include <cstdlib>

#include "SingleApplicationPrivate.h"

SingleApplication::SingleApplication(int& argc, char** argv, bool allowSecondary, QFlags<Mode> mode,
                                     int timeout)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this, mode)) {
    if (!d->start(allowSecondary, timeout)) {
        delete d;
        d = nullptr;
        // exit(0) skips this object's destructor, so the private part is deleted first to release
        // the block it mapped.
        std::exit(0);
    }
}

SingleApplication::~SingleApplication() { delete d; }

bool SingleApplication::isPrimary() { return d->role != SingleApplicationPrivate::Role::Secondary; }

bool SingleApplication::isSecondary() { return !isPrimary(); }

quint32 SingleApplication::instanceId() { return d->instanceNumber; }

bool SingleApplication::sendMessage(QByteArray message, int timeout) {
    if (isPrimary()) return false;
    // 'R' makes the primary emit no instanceStarted(); a connection that is already open is reused
    // without a new handshake.
    return d->connectToPrimary(timeout, 'R') && d->writeMessage(message, timeout);
}
