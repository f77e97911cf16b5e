// The walk over the bars gives exactly the formulas' spans and colours, for
// every bar of every band count and width that matter, negative widths of
// tiny windows included.
#include <gtest/gtest.h>

#include "drawing/bar_layout.h"

namespace {

TEST(BarWalk, GivesTheFormulasNumbersForEveryBar) {
  for (std::int32_t n = 1; n <= 300; ++n) {
    for (std::int32_t w : {-3, -1, 0, 1, 2, 3, 7, 49, 50, 51, 99, 198, 255, 256, 1918, 4094}) {
      render::BarWalk walk(n, w);
      for (std::int32_t i = 0; i < n; ++i, walk.Next()) {
        const render::BarSpan want = render::BarSpanOf(i, n, w);
        ASSERT_EQ(want.x0, walk.span().x0) << "n " << n << ", w " << w << ", bar " << i;
        ASSERT_EQ(want.x1, walk.span().x1) << "n " << n << ", w " << w << ", bar " << i;
        ASSERT_EQ(render::BarColourOf(i, n), walk.colour()) << "n " << n << ", bar " << i;
      }
    }
  }
  for (std::int32_t n : {1024, 4096, 8192}) {
    render::BarWalk walk(n, 1918);
    for (std::int32_t i = 0; i < n; ++i, walk.Next()) {
      ASSERT_EQ(render::BarColourOf(i, n), walk.colour()) << "n " << n << ", bar " << i;
      ASSERT_EQ(render::BarSpanOf(i, n, 1918).x1, walk.span().x1) << "n " << n << ", bar " << i;
    }
  }
}

}  // namespace
