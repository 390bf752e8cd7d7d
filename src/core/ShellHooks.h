#pragma once

#include <QString>

#include <functional>

// The few places where the core reaches up into the shell: the main window's
// edit-state panel and actions, the progress window and the remote-login
// dialog. The shell fills these in when it creates those windows; while a
// hook is empty the core does without it.
namespace ShellHooks {

// What the edit-lock row's state means for the main window.
struct EditStateView {
    QString panel5;            // status panel 5: "編集" or empty
    bool postCancelEnabled = false; // ePost and eCancel
    bool printEnabled = false;      // ePrint
};
extern std::function<void(const EditStateView &)> applyEditState;

// The stay-on-top progress window fmProgBar.
struct ProgressWindow {
    std::function<void(int)> setMaximum;          // Gauge1 maximum
    std::function<void(int)> setPosition;         // Gauge1 position (also percent done)
    std::function<void(const QString &)> setLabel1;
    std::function<void(const QString &)> setLabel2;
    std::function<void(bool)> showLabel2;
};
extern ProgressWindow progressWindow;

// The database login dialog "データベースへのログイン": false on cancel.
extern std::function<bool(QString &user, QString &password)> askRemoteLogin;

} // namespace ShellHooks
