#include "platform/Locale.h"

#include <QFont>

#include <clocale>

namespace {

// Windows font names the screens and reports ask for, with the installed
// family of the same pitch and style. The IPA gothic and mincho faces are
// fixed-pitch like the MS faces; their "P" faces are proportional. Latin
// display faces fall back to DejaVu Sans.
struct FontSubstitution
{
    const char16_t *windowsName;
    const char16_t *asciiName;
    const char *installed;
};

const FontSubstitution fontSubstitutions[] = {
    {u"ＭＳ ゴシック", u"MS Gothic", "IPAGothic"},
    {u"@ＭＳ ゴシック", u"@MS Gothic", "IPAGothic"},
    {u"ＭＳ Ｐゴシック", u"MS PGothic", "IPAPGothic"},
    {u"@ＭＳ Ｐゴシック", u"@MS PGothic", "IPAPGothic"},
    {u"ＭＳ 明朝", u"MS Mincho", "IPAMincho"},
    {u"@ＭＳ 明朝", u"@MS Mincho", "IPAMincho"},
    {u"ＭＳ Ｐ明朝", u"MS PMincho", "IPAPMincho"},
    {u"ＭＳ ＵＩゴシック", u"MS UI Gothic", "IPAPGothic"},
    {u"Meiryo UI", u"メイリオ UI", "IPAPGothic"},
    {u"メイリオ", u"Meiryo", "IPAPGothic"},
    {u"HG創英角ﾎﾟｯﾌﾟ体", u"HGSoeiKakupoptai", "IPAPGothic"},
    {u"Tahoma", u"Tahoma", "DejaVu Sans"},
    {u"Arial", u"Arial", "DejaVu Sans"},
    {u"Arial Black", u"Arial Black", "DejaVu Sans"},
};

} // namespace

void installLocaleConventions()
{
    // Qt sets the C library's locale from the environment; numbers written
    // or parsed through it must still use ".".
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(programLocale());

    for (const FontSubstitution &f : fontSubstitutions) {
        const QString installed = QString::fromLatin1(f.installed);
        for (const char16_t *name : {f.windowsName, f.asciiName}) {
            const QString family = QString::fromUtf16(name);
            // Replace rather than add, so a second call changes nothing.
            QFont::removeSubstitutions(family);
            QFont::insertSubstitution(family, installed);
        }
    }
}

QLocale programLocale()
{
    QLocale locale(QLocale::Japanese, QLocale::Japan);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

QString substituteFontFamily(const QString &windowsFamily)
{
    for (const FontSubstitution &f : fontSubstitutions) {
        if (windowsFamily.compare(QString::fromUtf16(f.windowsName), Qt::CaseInsensitive) == 0
            || windowsFamily.compare(QString::fromUtf16(f.asciiName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.installed);
    }
    return windowsFamily;
}
