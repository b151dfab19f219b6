#pragma once

#include "views/ReferenceFileLoader.h"

#include <gtest/gtest.h>

/** Runs the message loop for the given time. */
inline void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the loader's file has been analysed and its
    reference handed on, for 30 s at the most. */
inline void waitForTheDrop (const ReferenceFileLoader& loader)
{
    for (int i = 0; i < 3000 && loader.isLoading(); ++i)
        runMessages (10);

    ASSERT_FALSE (loader.isLoading());
}
