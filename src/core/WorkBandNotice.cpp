#include "core/WorkBandNotice.h"

#include "core/SlotList.h"
#include "platform/DialogService.h"

#include <QSet>

#include <algorithm>

namespace {

QSet<QString> &toldScreens()
{
    static QSet<QString> screens;
    return screens;
}

} // namespace

bool WorkBandHasClasses(const TBasicInf &settings)
{
    // Called for every row a screen computes: the answer for the last text
    // is kept.
    static QString lastText;
    static bool lastAnswer = false;
    static bool known = false;
    if (known && lastText == settings.worksch)
        return lastAnswer;
    const TSlotCodes codes = readSlotCodes(settings.worksch);
    lastAnswer = std::any_of(codes.begin(), codes.end(), [](int code) { return code >= 1 && code <= 4; });
    lastText = settings.worksch;
    known = true;
    return lastAnswer;
}

QString EmptyWorkBandText()
{
    return QStringLiteral("基本情報の就業時間帯が塗られていないため、時給の賃金が0円になります。\n"
                          "メニューの[ファイル]-[基本情報]の「予定時間（就業）」で時間帯（時間１など）を選び、"
                          "「就業時間を色で塗り潰します」の帯を勤務のある時間すべてマウスで塗ってOKを押してください。\n"
                          "その後、予定シフトの[賃金再計算]で賃金を計算し直せます。");
}

void NoteEmptyWorkBand(const TBasicInf &settings, const QString &screen)
{
    if (toldScreens().contains(screen) || WorkBandHasClasses(settings))
        return;
    toldScreens().insert(screen);
    Dialogs::messageDlg(EmptyWorkBandText(), Dialogs::MsgType::Information, Dialogs::mbOK);
}

void ForgetWorkBandNotes()
{
    toldScreens().clear();
}
