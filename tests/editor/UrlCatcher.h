#pragma once
// Takes the place of the system's handler for web addresses and keeps what it was asked to open.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit TUrlCatcher(const QString& scheme) : FScheme(scheme) { QDesktopServices::setUrlHandler(scheme, this, "Open"); }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(FScheme); }

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened << url; }

private:
    QString FScheme;
};
