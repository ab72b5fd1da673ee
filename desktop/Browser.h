#pragma once

#include <QString>
#include <QUrl>

namespace kvx {

// Opens an address in the user's web browser; false when nothing opened it.
class Browser {
public:
    virtual ~Browser() = default;
    virtual bool Open(const QUrl& address) = 0;
};

class DesktopBrowser : public Browser {
public:
    bool Open(const QUrl& address) override;
};

// A record's website as the browser gets it, read as a browser's address bar
// reads it: "http://" and "https://" addresses as typed; a text starting with
// another scheme and a colon (javascript:, file:, mailto:, ...) refused;
// anything else, a host with a port ("example.com:8080") or a user and
// password ("user:pw@host.example") included, gets "https://" in front, is read
// tolerantly (blanks encoded) and needs a host: one with a dot, localhost, an
// address literal, or any host with a port. A leading "//" names a host too.
// So only http and https addresses are ever opened. The text is read as a
// browser reads it (tabs and line breaks dropped, control characters and
// blanks at the ends dropped, a backslash before the query a slash), so the
// host opened is the host a browser finds in the text. An empty url comes
// with the reason.
struct WebAddress {
    QUrl url;
    QString refusal;
};
WebAddress ToWebAddress(const QString& website);

// Opens the website in the browser. Empty on success; otherwise the text for
// the error box.
QString LaunchBrowser(Browser& browser, const QString& website);

}  // namespace kvx
