/*
 * Checks that a stored cell width is accepted only from 4 to 18 and otherwise read as 6, and that
 * single steps stop at those limits.
 */
#include "core/CellWidth.h"

#include "platform/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CellWidth, StoredValuesOutsideTheRangeCountAsSix)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath(QStringLiteral("t.ini")));
    TMemIniFile *previous = IniSettings;
    // The global points at a local object here, so the earlier pointer has to be put back before
    // ini is destroyed.
    IniSettings = &ini;
    const std::pair<const char *, int> cases[] = {
        {nullptr, 6}, {"4", 4}, {"18", 18}, {"3", 6}, {"19", 6}, {"-5", 6}, {"abc", 6}, {"12", 12},
    };
    for (const auto &[stored, expected] : cases) {
        if (stored)
            ini.writeString(QStringLiteral("display"), QStringLiteral("CELLWIDTH"), QString::fromLatin1(stored));
        else
            ini.deleteKey(QStringLiteral("Display"), QStringLiteral("Cellwidth"));
        EXPECT_EQ(CellWidth::read(), expected) << (stored ? stored : "(none)");
    }
    IniSettings = previous;
}

TEST(CellWidth, StepsStayWithinFourToEighteen)
{
    struct Case {
        int width, step;
        bool changed;
        int after;
    };
    // Step 1 narrows, step 2 widens, and step 0 leaves the width alone yet reports true. At a
    // limit the call reports false and keeps the width.
    const Case cases[] = {{6, 0, true, 6}, {6, 1, true, 5}, {6, 2, true, 7},
                          {4, 1, false, 4}, {18, 2, false, 18}, {17, 2, true, 18}};
    for (const Case &c : cases) {
        int w = c.width;
        EXPECT_EQ(CellWidth::step(w, c.step), c.changed) << c.width << " " << c.step;
        EXPECT_EQ(w, c.after) << c.width << " " << c.step;
    }
    EXPECT_EQ(CellWidth::hourColumnWidth(6), 27);
}
