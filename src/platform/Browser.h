#pragma once

class QUrl;

// Opens a page or a file in the desktop's web browser, through xdg-open,
// and says so in a warning box ("ブラウザで ... を開けませんでした。") when
// that fails: xdg-open missing (and no other way Qt knows of), or xdg-open
// ending with a failure, as it does quietly on a PC with no browser for
// the page. Returns at once; xdg-open's answer comes later, through the
// event loop.
void openInBrowser(const QUrl &url);
