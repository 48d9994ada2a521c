// SPDX-License-Identifier: MIT

#include "common/RingQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>

namespace {

void ExpectSame(const ring::Queue<int>& queue, const std::deque<int>& model)
{
    ASSERT_EQ(queue.Size(), model.size());
    EXPECT_EQ(queue.Empty(), model.empty());
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(queue[i], model[i]) << "at " << i;
}

// The ring against std::deque through a long mix of every operation, so the
// values wrap around the end of the ring, the ring grows while its first
// value sits in the middle, and values go from the middle of a wrapped ring.
TEST(RingQueue, KeepsTheOrderOfADequeThroughWrapsGrowthAndErasures)
{
    ring::Queue<int> queue;
    std::deque<int> model;
    std::mt19937 random(18);
    int next = 0;
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const unsigned what = random() % 16;
        if (what < 7 || model.empty()) {
            // More pushes than pops at first, so the ring grows a few times.
            const int burst = step < 2000 ? 3 : 1;
            for (int i = 0; i < burst; ++i) {
                queue.PushBack(next);
                model.push_back(next++);
            }
        } else if (what < 13) {
            ASSERT_EQ(queue.Front(), model.front());
            EXPECT_EQ(queue.PopFront(), model.front());
            model.pop_front();
        } else if (what < 15) {
            const std::size_t at = random() % model.size();
            queue.EraseAt(at);
            model.erase(model.begin() + std::ptrdiff_t(at));
        } else {
            const int divisor = 2 + int(random() % 5);
            const auto pick = [divisor](int value) { return value % divisor == 0; };
            EXPECT_EQ(queue.EraseIf(pick), std::size_t(std::erase_if(model, pick)));
        }
        ExpectSame(queue, model);
        if (!model.empty()) {
            ASSERT_EQ(queue.Back(), model.back());
        }
    }
}

TEST(RingQueue, EmptiedByEitherErasureItTakesValuesAgain)
{
    ring::Queue<int> queue;
    for (int i = 0; i < 5; ++i)
        queue.PushBack(i);
    EXPECT_EQ(queue.PopFront(), 0);
    EXPECT_EQ(queue.EraseIf([](int) { return true; }), 4u);
    EXPECT_TRUE(queue.Empty());
    queue.PushBack(7);
    queue.EraseAt(0);
    EXPECT_TRUE(queue.Empty());
    queue.PushBack(8);
    queue.PushBack(9);
    EXPECT_EQ(queue.Front(), 8);
    EXPECT_EQ(queue.Back(), 9);
    EXPECT_EQ(queue.Size(), 2u);
}

} // namespace
