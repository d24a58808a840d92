// Who gets a connection thread: shares per address, the queue, and which
// slow connections are cut when a waiting one could otherwise not run.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/admission.hpp"

namespace lw {
namespace {

using V = Admission::Verdict;
using ms = std::chrono::milliseconds;

constexpr uint32_t A = 1, B = 2, C = 3;

struct Fixture {
  // Four slots, two per address, a queue of three, cut after 500 ms.
  Admission policy{AdmissionLimits{4, 2, 3, ms(500)}};
  Admission::Clock::time_point t0{};
  Admission::Id next = 1;
  V arrive(uint32_t addr, ms at = ms(0)) { return policy.arrive(next++, addr, t0 + at); }
};

TEST(Admission, SharesPerAddressThenTheQueueThenRefusal) {
  Fixture f;
  // ids 1..3 from A: the third is over A's share and waits although slots are free.
  EXPECT_EQ(f.arrive(A), V::Run);
  EXPECT_EQ(f.arrive(A), V::Run);
  EXPECT_EQ(f.arrive(A), V::Wait);
  EXPECT_EQ(f.arrive(B), V::Run);   // 4
  EXPECT_EQ(f.arrive(B), V::Run);   // 5: every slot taken
  EXPECT_EQ(f.arrive(C), V::Wait);  // 6
  EXPECT_EQ(f.arrive(C), V::Wait);  // 7
  EXPECT_EQ(f.arrive(C), V::Refuse);
  EXPECT_EQ(f.policy.running(), 4);
  EXPECT_EQ(f.policy.waiting(), 3u);

  // A slot of B frees: the first waiting connection that may run is C's
  // (A's waiting one is still over its share), and only one of them.
  EXPECT_EQ(f.policy.leave(4, f.t0), std::vector<Admission::Id>{6});
  // One of A's frees: A's waiting connection goes first, in arrival order.
  EXPECT_EQ(f.policy.leave(1, f.t0), std::vector<Admission::Id>{3});
  EXPECT_EQ(f.policy.leave(5, f.t0), std::vector<Admission::Id>{7});
  EXPECT_EQ(f.policy.waiting(), 0u);
  EXPECT_TRUE(f.policy.leave(2, f.t0).empty());
  EXPECT_EQ(f.policy.running(), 3);
}

TEST(Admission, OnlyStarvationCutsAndOnlySlowHeadsOldEnough) {
  Fixture f;
  f.arrive(A, ms(0));     // 1
  f.arrive(A, ms(100));   // 2
  f.arrive(B, ms(200));   // 3
  f.arrive(B, ms(300));   // 4
  f.policy.head_done(1);  // 1 is being answered: never cut for slowness
  // A waiting connection over its own address's share is not starved.
  EXPECT_EQ(f.arrive(A, ms(400)), V::Wait);  // 5
  EXPECT_FALSE(f.policy.starved());
  EXPECT_TRUE(f.policy.to_cut(f.t0 + ms(5000)).empty());

  // Two from C wait and could run: two of the slow heads are cut, oldest
  // first, once each has been slow for 500 ms.
  f.arrive(C, ms(400));  // 6
  f.arrive(C, ms(400));  // 7
  EXPECT_TRUE(f.policy.starved());
  EXPECT_TRUE(f.policy.to_cut(f.t0 + ms(599)).empty());
  EXPECT_EQ(f.policy.to_cut(f.t0 + ms(650)), std::vector<Admission::Id>{2});
  EXPECT_EQ(f.policy.to_cut(f.t0 + ms(900)), std::vector<Admission::Id>{3});
  // Cut ones are not named again while their threads end.
  EXPECT_TRUE(f.policy.to_cut(f.t0 + ms(2000)).empty());

  // Their leaving lets both of C's run; A's waiter stays over its share.
  std::vector<Admission::Id> started = f.policy.leave(2, f.t0 + ms(1000));
  std::vector<Admission::Id> more = f.policy.leave(3, f.t0 + ms(1000));
  started.insert(started.end(), more.begin(), more.end());
  EXPECT_EQ(started, (std::vector<Admission::Id>{5, 6}));
  EXPECT_EQ(f.policy.leave(4, f.t0 + ms(1000)), std::vector<Admission::Id>{7});
  EXPECT_EQ(f.policy.drop_waiting(), std::vector<Admission::Id>{});
}

// A reply that did not go out at once makes its connection slow again, from
// that moment; once taken, it is not.
TEST(Admission, SlowReadersOfTheirReplyAreCutLikeSlowHeads) {
  Fixture f;
  for (int i = 0; i < 4; ++i) f.arrive(i < 2 ? A : B, ms(0));  // 1..4
  for (Admission::Id id = 1; id <= 4; ++id) f.policy.head_done(id);
  f.policy.replying(3, f.t0 + ms(1000));
  f.policy.replying(2, f.t0 + ms(1200));
  f.policy.replying(4, f.t0 + ms(1300));
  f.policy.reply_done(4);  // taken in time
  f.arrive(C, ms(1300));
  f.arrive(C, ms(1300));
  f.arrive(C, ms(1300));
  EXPECT_TRUE(f.policy.to_cut(f.t0 + ms(1400)).empty());  // none slow for long enough yet
  EXPECT_EQ(f.policy.to_cut(f.t0 + ms(1750)), (std::vector<Admission::Id>{3, 2}));
  EXPECT_TRUE(f.policy.to_cut(f.t0 + ms(9000)).empty());  // 1 and 4 are being answered
}

TEST(Admission, DroppingTheQueueNamesEveryWaitingConnection) {
  Fixture f;
  for (int i = 0; i < 4; ++i) f.arrive(i < 2 ? A : B);
  f.arrive(C);
  f.arrive(A);
  std::vector<Admission::Id> dropped = f.policy.drop_waiting();
  EXPECT_EQ(dropped, (std::vector<Admission::Id>{5, 6}));
  EXPECT_EQ(f.policy.waiting(), 0u);
  EXPECT_FALSE(f.policy.starved());
}

}  // namespace
}  // namespace lw
