#include "Browser.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace kvx {

bool DesktopBrowser::Open(const QUrl& address) { return QDesktopServices::openUrl(address); }

namespace {

// Schemes whose links are no web pages, taken as schemes even where the rest
// looks like "user:password@host" ("mailto:a@b"). Unknown words followed by a
// colon count as schemes too, unless a port or a user and password follow.
bool IsKnownScheme(const QString& name) {
    static const QStringList known = {"about", "blob",   "callto",   "chrome",      "chrome-extension",
                                      "data",  "edge",   "file",     "ftp",         "ftps",
                                      "git",   "im",     "irc",      "ircs",        "javascript",
                                      "jar",   "ldap",   "magnet",   "mailto",      "ms-settings",
                                      "news",  "nntp",   "resource", "sftp",        "sip",
                                      "skype", "sms",    "smb",      "ssh",         "steam",
                                      "tel",   "telnet", "vbscript", "view-source", "ws",
                                      "wss",   "xmpp"};
    return known.contains(name);
}

WebAddress Refused(const QString& text, const QString& why) { return {{}, why.arg(text)}; }

WebAddress RefusedScheme(const QString& text) {
    return Refused(text,
                   QStringLiteral("\"%1\" is not opened: only web addresses (http and https) go to the browser."));
}

WebAddress RefusedNoAddress(const QString& text) {
    return Refused(text, QStringLiteral("\"%1\" is not a web address the browser can open."));
}

// What follows "word:" when the word is a host ("localhost:8080/x") or a user
// name ("user:pw@host.example") rather than a scheme.
bool FollowsAsPort(const QString& rest) {
    static const QRegularExpression port(QStringLiteral("^\\d+([/?#]|$)"));
    return port.match(rest).hasMatch();
}

bool FollowsAsPassword(const QString& rest) {
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    return rest.left(rest.indexOf(authorityEnd)).contains('@');
}

// Without a scheme typed, a host must look like one: a single word is a
// reference ("Bank"), as a browser's address bar would search for it.
bool LooksLikeHost(const QUrl& url) {
    const QString host = url.host();
    return host.contains('.') || host.contains(':') || host == QLatin1String("localhost") || url.port() != -1;
}

WebAddress Checked(const QString& text, const QUrl& url, bool schemeTyped) {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return RefusedScheme(text);
    if (!url.isValid() || url.host().isEmpty() || (!schemeTyped && !LooksLikeHost(url))) return RefusedNoAddress(text);
    return {url, {}};
}

}  // namespace

namespace {

// The text as a browser takes it from the address bar before it parses it:
// tabs and line breaks anywhere are dropped, and so are control characters
// and blanks at either end.
QString AsTheBrowserTakesIt(const QString& website) {
    QString text;
    text.reserve(website.size());
    for (const QChar c : website)
        if (c != '\t' && c != '\n' && c != '\r') text += c;
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first].unicode() <= 0x20) ++first;
    while (end > first && text[end - 1].unicode() <= 0x20) --end;
    return text.mid(first, end - first);
}

// An http or https address after its "scheme:", as a browser parses it: any
// run of slashes and backslashes before the host stands for "//", and up to
// the query or fragment a backslash is a slash, so it ends the host
// ("evil.example\@good.example" is the host evil.example). QUrl would take
// such a backslash into a user name and open the host after the "@".
QString WithTheBrowsersSlashes(const QString& scheme, const QString& rest) {
    qsizetype hostStart = 0;
    while (hostStart < rest.size() && (rest[hostStart] == '/' || rest[hostStart] == '\\')) ++hostStart;
    const QString afterSlashes = rest.mid(hostStart);
    static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
    const qsizetype partsEnd = afterSlashes.indexOf(queryOrFragment);
    QString parts = partsEnd < 0 ? afterSlashes : afterSlashes.left(partsEnd);
    parts.replace('\\', '/');
    return scheme + QStringLiteral("://") + parts + (partsEnd < 0 ? QString() : afterSlashes.mid(partsEnd));
}

}  // namespace

WebAddress ToWebAddress(const QString& website) {
    const QString text = AsTheBrowserTakesIt(website);
    if (text.isEmpty()) return {{}, QStringLiteral("This record holds no website to open.")};
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch prefix = schemePrefix.match(text); prefix.hasMatch()) {
        const QString word = prefix.captured(1).toLower();
        const QString rest = prefix.captured(2);
        if (word == QLatin1String("http") || word == QLatin1String("https"))
            return Checked(text, QUrl(WithTheBrowsersSlashes(word, rest), QUrl::TolerantMode), true);
        const bool scheme = rest.startsWith(QLatin1String("//")) || IsKnownScheme(word) ||
                            !(FollowsAsPort(rest) || FollowsAsPassword(rest));
        if (scheme) return RefusedScheme(text);
    }
    const QString address = text.startsWith(QLatin1String("//")) ? text.mid(2) : text;
    // A path ("/etc/passwd", "\\\\server\\share") names no host, whatever follows.
    if (address.startsWith('/') || address.startsWith('\\')) return RefusedNoAddress(text);
    return Checked(text, QUrl(WithTheBrowsersSlashes(QStringLiteral("https"), address), QUrl::TolerantMode), false);
}

QString LaunchBrowser(Browser& browser, const QString& website) {
    const WebAddress address = ToWebAddress(website);
    if (address.url.isEmpty()) return address.refusal;
    if (!browser.Open(address.url))
        return QStringLiteral("The web browser could not be started for %1.").arg(address.url.toString());
    return {};
}

}  // namespace kvx
