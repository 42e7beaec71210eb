#pragma once
// A visual test program whose widgets keep pictures runs its tests a second time, in a child
// process with ZUVO_NO_KEPT=1, where everything paints plainly: the same frames must come out.
// The program asks for it once, at namespace scope of one of its files:
//   ZUVO_TEST_PAINT_BOTH_WAYS();
namespace zuvo::test {

inline bool& paints_both_ways() {
    static bool on = false;
    return on;
}

}  // namespace zuvo::test

#define ZUVO_TEST_PAINT_BOTH_WAYS() \
    static const bool zuvo_test_paints_both_ways_ = (::zuvo::test::paints_both_ways() = true)
