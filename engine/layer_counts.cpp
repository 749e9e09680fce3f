#include "engine/layer_counts.h"

namespace {

// OEIS A089484: the number of boards whose shortest solution has d moves, d = 0..80.
constexpr uint64_t kCounts[kMaxDistance + 1] = {1ull,
                                                2ull,
                                                4ull,
                                                10ull,
                                                24ull,
                                                54ull,
                                                107ull,
                                                212ull,
                                                446ull,
                                                946ull,
                                                1948ull,
                                                3938ull,
                                                7808ull,
                                                15544ull,
                                                30821ull,
                                                60842ull,
                                                119000ull,
                                                231844ull,
                                                447342ull,
                                                859744ull,
                                                1637383ull,
                                                3098270ull,
                                                5802411ull,
                                                10783780ull,
                                                19826318ull,
                                                36142146ull,
                                                65135623ull,
                                                116238056ull,
                                                204900019ull,
                                                357071928ull,
                                                613926161ull,
                                                1042022040ull,
                                                1742855397ull,
                                                2873077198ull,
                                                4660800459ull,
                                                7439530828ull,
                                                11668443776ull,
                                                17976412262ull,
                                                27171347953ull,
                                                40271406380ull,
                                                58469060820ull,
                                                83099401368ull,
                                                115516106664ull,
                                                156935291234ull,
                                                208207973510ull,
                                                269527755972ull,
                                                340163141928ull,
                                                418170132006ull,
                                                500252508256ull,
                                                581813416256ull,
                                                657076739307ull,
                                                719872287190ull,
                                                763865196269ull,
                                                784195801886ull,
                                                777302007562ull,
                                                742946121222ull,
                                                683025093505ull,
                                                603043436904ull,
                                                509897148964ull,
                                                412039723036ull,
                                                317373604363ull,
                                                232306415924ull,
                                                161303043901ull,
                                                105730020222ull,
                                                65450375310ull,
                                                37942606582ull,
                                                20696691144ull,
                                                10460286822ull,
                                                4961671731ull,
                                                2144789574ull,
                                                868923831ull,
                                                311901840ull,
                                                104859366ull,
                                                29592634ull,
                                                7766947ull,
                                                1508596ull,
                                                272198ull,
                                                26638ull,
                                                3406ull,
                                                70ull,
                                                17ull};

}  // namespace

uint64_t boards_at_distance(int d) {
  return d < 0 || d > kMaxDistance ? 0 : kCounts[d];
}

int median_distance() {
  static const int median = [] {
    uint64_t below = 0;
    int d = 0;
    while (d < kMaxDistance && 2 * (below + boards_at_distance(d)) < kSolvableBoards)
      below += boards_at_distance(d++);
    return d;
  }();
  return median;
}
