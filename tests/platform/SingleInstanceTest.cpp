/*
 * Tests that one SingleInstance at a time holds a name: a second object with the same name fails
 * to acquire it and instead asks the holder to come forward, which the holder reports through
 * activationRequested. A name nobody holds refuses activation and can then be acquired.
 */
#include "platform/SingleInstance.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace zelbor;

TEST(SingleInstance, SecondStartFindsTheFirstAndAsksItToComeForward) {
    test::TempHome home;
    platform::SingleInstance first(QStringLiteral("zelbor3"));
    ASSERT_TRUE(first.acquire());
    int raised = 0;
    QObject::connect(&first, &platform::SingleInstance::activationRequested, &first,
                     [&raised] { ++raised; });

    platform::SingleInstance second(QStringLiteral("zelbor3"));
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.requestActivation());
    QElapsedTimer timer;
    timer.start();
    // The request arrives through the event loop, so events are processed until the signal has
    // fired or five seconds have passed.
    while (raised == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(raised, 1);

    platform::SingleInstance other(QStringLiteral("setup"));
    EXPECT_FALSE(other.requestActivation());
    EXPECT_TRUE(other.acquire());
}
