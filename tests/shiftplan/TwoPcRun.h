#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Two PCs on one shop, each driving the program's screens through a sequence
// of ordinary actions: this process is the first PC, the same test program
// run once more the second. A model of what each PC's screen showed judges
// every step: a row another PC saved is never written over by a PC whose
// screen did not show it (a PC asked and answering Yes shows it first), a
// refused save stores nothing, and no engine error reaches the user.
namespace TwoPc {

enum class Act : int {
    // The screens, opened from the main window.
    Hope, // 希望シフト
    Card, // タイムカード
    Calendar, // カレンダー
    Plan, // 予定シフト, the daily view
    // On the screen shown.
    Edit, // a cell changed or painted (arg: which)
    Save, // 登録
    Cancel, // キャンセル
    Move, // another month, day or employee
    // Elsewhere.
    Master, // 部門: a new name typed, then saved (odd arg) or cancelled
    Import, // タイムカード: 予定シフトにインポート
    Recalc, // 一括再計算
    PasteHope, // 予定シフト: 希望貼付
    PasteDay, // 予定シフト: 指定日貼付 onto the shown day (even arg), or its dialog closed
    Count
};

struct Step
{
    int pc = 0; // 0: this process, 1: the other
    Act act = Act::Edit;
    int arg = 0;
    bool yes = false; // the answer to every question of the step
};

// The step as a reader follows it ("PC2 希望シフト", "PC1 登録 (はい)").
QString describe(const Step &step);

// A sequence drawn from a seed: ordinary use, both PCs on the same few
// screens, days and employees, so that their saves meet.
std::vector<Step> randomSteps(std::uint64_t seed, int count);

struct Verdict
{
    // The index of the first step that broke a rule, -1 when none did.
    int failedStep = -1;
    QString why;
};

// Runs the steps on a new shop (a folder, or the test server's database
// standing for it under the server switch) with a second PC of this test
// program, stopping at the first broken rule. A run that could not be made
// (the other PC did not start) adds a test failure.
Verdict run(const std::vector<Step> &steps);

// The shortest sequence found that still breaks a rule: the failing prefix,
// then single steps and runs of steps left out while it still fails.
std::vector<Step> shrink(std::vector<Step> steps, Verdict &verdict);

} // namespace TwoPc
