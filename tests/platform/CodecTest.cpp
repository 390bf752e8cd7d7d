#include "platform/Codec.h"

#include <gtest/gtest.h>

TEST(Codec, RoundTripsCp932)
{
    const QString text = QStringLiteral("ｱｲｳ予定シフト①～");
    EXPECT_EQ(Codec::fromCp932(Codec::toCp932(text)), text);
}
