#pragma once

#include <functional>

class QString;
class QUrl;

// Opens a page or a file in the desktop's web browser, through xdg-open.
// Starting a browser can take seconds, and xdg-open tries one after the
// other before it gives up: `note`, when given, hears at once that a browser
// is being started ("ブラウザを起動しています…"), and an empty text once
// xdg-open has answered. When no browser can be started (xdg-open missing
// and no other way Qt knows of, or xdg-open ending with a failure, as it
// does quietly on a PC with no browser for the page), a warning box says
// that no browser was found and names the file or the page, so that the
// user can open it by other means. Returns at once; xdg-open's answer comes
// later, through the event loop.
void openInBrowser(const QUrl &url, const std::function<void(const QString &)> &note = {});

// The warning's text for the page or file `url`.
QString noBrowserText(const QUrl &url);
