// Channel converters: each source channel alone (a basis vector) must come
// out as the mix written for that layout pair.
#include <map>
#include <sstream>
#include <string>

#include "audio_test_util.h"

using namespace hux_test;

namespace {

// Compares every conversion between two different channel counts from 1 to 8 with a matrix built
// from readable mix formulas. ExpectedMatrix parses a formula from kMixes, or falls back to
// copying channels by name, and the basis test feeds one source channel at a time so that each run
// exposes a single matrix column. The names here give the interleaved order of the channels, with
// the layout for n channels at index n - 1, and both parsing and failure messages depend on that
// order. The last two tests cover small mono and stereo runs and buffers that end inside a frame.
const std::vector<std::string> kLayouts[8] = {
    {"M"},
    {"FL", "FR"},
    {"FL", "FR", "LFE"},
    {"FL", "FR", "BL", "BR"},
    {"FL", "FR", "LFE", "BL", "BR"},
    {"FL", "FR", "FC", "LFE", "BL", "BR"},
    {"FL", "FR", "FC", "LFE", "BC", "SL", "SR"},
    {"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"},
};

// The mixes as written: left-hand and unpaired outputs only; a right-hand
// output mirrors its left twin with left and right inputs exchanged. Up-mixes
// not listed copy the channels both layouts have (mono feeds FL and FR).
const std::map<std::pair<int, int>, std::string> kMixes = {
    {{3, 4}, "FL = 0.8888889 FL + 0.11111111 LFE; BL = 0.11111111 LFE"},
    {{4, 7}, "FL = 0.94 FL; BC = 0.5 BL + 0.5 BR; SL = 0.796 BL"},
    {{5, 7}, "FL = 0.94 FL; LFE = LFE; BC = 0.5 BL + 0.5 BR; SL = 0.796 BL"},
    {{6, 7}, "FL = 0.94 FL; FC = 0.94 FC; LFE = LFE; BC = 0.5 BL + 0.5 BR; SL = 0.796 BL"},
    {{7, 8}, "FL = FL; FC = FC; LFE = LFE; BL = 0.707 BC; SL = SL"},
    {{2, 1}, "M = 0.5 FL + 0.5 FR"},
    {{3, 1}, "M = 0.33333334 FL + 0.33333334 FR + 0.33333334 LFE"},
    {{3, 2}, "FL = 0.8 FL + 0.2 LFE"},
    {{4, 1}, "M = 0.25 FL + 0.25 FR + 0.25 BL + 0.25 BR"},
    {{4, 2}, "FL = 0.421 FL + 0.359 BL + 0.22 BR"},
    {{4, 3}, "FL = 0.421 FL + 0.359 BL + 0.22 BR"},
    {{5, 1}, "M = 0.2 FL + 0.2 FR + 0.2 LFE + 0.2 BL + 0.2 BR"},
    {{5, 2}, "FL = 0.37422222 FL + 0.11111111 LFE + 0.3191111 BL + 0.19555555 BR"},
    {{5, 3}, "FL = 0.421 FL + 0.359 BL + 0.22 BR; LFE = LFE"},
    {{5, 4}, "FL = 0.9411765 FL + 0.05882353 LFE; BL = 0.05882353 LFE + 0.9411765 BL"},
    {{6, 1}, "M = 0.16666667 FL + 0.16666667 FR + 0.16666667 FC + 0.16666667 LFE + 0.16666667 BL + 0.16666667 BR"},
    {{6, 2}, "FL = 0.29454544 FL + 0.20818181 FC + 0.09090909 LFE + 0.25181818 BL + 0.15454546 BR"},
    {{6, 3}, "FL = 0.324 FL + 0.229 FC + 0.277 BL + 0.17 BR; LFE = LFE"},
    {{6, 4}, "FL = 0.5580953 FL + 0.3942857 FC + 0.04761905 LFE; BL = 0.04761905 LFE + 0.5580953 BL"},
    {{6, 5}, "FL = 0.586 FL + 0.414 FC; LFE = LFE; BL = 0.586 BL"},
    {{7, 1},
     "M = 0.14314285 FL + 0.14314285 FR + 0.14314285 FC + 0.14285715 LFE + 0.14314285 BC + 0.14314285 SL + "
     "0.14314285 SR"},
    {{7, 2}, "FL = 0.24738462 FL + 0.17446153 FC + 0.07692308 LFE + 0.17446153 BC + 0.22615385 SL + 0.10061538 SR"},
    {{7, 3}, "FL = 0.268 FL + 0.189 FC + 0.189 BC + 0.245 SL + 0.109 SR; LFE = LFE"},
    {{7, 4},
     "FL = 0.46368 FL + 0.32736 FC + 0.040000003 LFE + 0.16896 SL; BL = 0.040000003 LFE + 0.32736 BC + "
     "0.43104 SL"},
    {{7, 5}, "FL = 0.483 FL + 0.341 FC + 0.176 SL; LFE = LFE; BL = 0.341 BC + 0.449 SL"},
    {{7, 6}, "FL = 0.611 FL + 0.223 SL; FC = 0.611 FC; LFE = LFE; BL = 0.432 BC + 0.568 SL"},
    {{8, 1},
     "M = 0.125125 FL + 0.125125 FR + 0.125125 FC + 0.125 LFE + 0.125125 BL + 0.125125 BR + 0.125125 SL + "
     "0.125125 SR"},
    {{8, 2},
     "FL = 0.21186666 FL + 0.15026666 FC + 0.06666667 LFE + 0.18106668 BL + 0.11106667 BR + 0.19413334 SL + "
     "0.08586667 SR"},
    {{8, 3}, "FL = 0.227 FL + 0.161 FC + 0.194 BL + 0.119 BR + 0.208 SL + 0.092 SR; LFE = LFE"},
    {{8, 4},
     "FL = 0.46634483 FL + 0.32924137 FC + 0.03448276 LFE + 0.16993104 SL; BL = 0.03448276 LFE + 0.46634483 "
     "BL + 0.43351725 SL"},
    {{8, 5}, "FL = 0.483 FL + 0.341 FC + 0.176 SL; LFE = LFE; BL = 0.483 BL + 0.449 SL"},
    {{8, 6}, "FL = 0.518 FL + 0.189 SL; FC = 0.518 FC; LFE = LFE; BL = 0.518 BL + 0.482 SL"},
    {{8, 7}, "FL = 0.541 FL; FC = 0.541 FC; LFE = LFE; BC = 0.288 BL + 0.288 BR; SL = 0.459 BL + 0.541 SL"},
};

// Swaps left and right in a channel name. M, FC, LFE and BC have no twin and come back unchanged,
// which is how ExpectedMatrix recognises an unpaired output.
std::string Mirror(const std::string &c)
{
    static const std::map<std::string, std::string> pairs = {{"FL", "FR"}, {"FR", "FL"}, {"BL", "BR"},
                                                             {"BR", "BL"}, {"SL", "SR"}, {"SR", "SL"}};
    auto it = pairs.find(c);
    return it == pairs.end() ? c : it->second;
}

// Finds the position of a channel in the layout. An unknown name, such as a typing error in
// kMixes, fails the test but returns 0 so that parsing can go on with a valid index.
int IndexOf(int channels, const std::string &c)
{
    const auto &layout = kLayouts[channels - 1];
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i] == c) return (int)i;
    ADD_FAILURE() << c << " is not in the " << channels << "-channel layout";
    return 0;
}

// matrix[out][in] for a pair of channel counts.
std::vector<std::vector<float>> ExpectedMatrix(int s, int d)
{
    // Starts from silence, so a source channel that a mix leaves out must not reach that output at
    // all.
    std::vector<std::vector<float>> m(d, std::vector<float>(s, 0.0f));
    auto it = kMixes.find({s, d});
    if (it == kMixes.end()) {
        for (int o = 0; o < d; ++o) {
            const std::string &out = kLayouts[d - 1][o];
            // Mono has no name in common with the other layouts and needs its own rule: both front
            // channels get it at full level. For 1 to 6 channels, FC, LFE, BL and BR stay at zero.
            if (s == 1 && (out == "FL" || out == "FR")) m[o][0] = 1.0f;
            for (int i = 0; i < s; ++i)
                if (kLayouts[s - 1][i] == out) m[o][i] = 1.0f;
        }
        return m;
    }
    // Formulas are separated by semicolons and have the form "output = coefficient input + ...",
    // with a space between all words because they are read with >>.
    std::stringstream rows(it->second);
    std::string row;
    while (std::getline(rows, row, ';')) {
        std::stringstream words(row);
        std::string out, eq, word;
        words >> out >> eq;
        // A name without a number counts as 1, so "LFE = LFE" is a plain copy.
        float coef = 1.0f;
        while (words >> word) {
            if (word == "+") continue;
            // Channel names start with a letter, so a leading digit marks a coefficient, which is
            // kept for the name that follows.
            if (std::isdigit((unsigned char)word[0])) {
                coef = std::stof(word);
                continue;
            }
            m[IndexOf(d, out)][IndexOf(s, word)] = coef;
            // Fills the right-hand row from the left-hand one. In "FL = 0.8 FL + 0.2 LFE" for 3 to
            // 2 channels, FR gets 0.8 of FR and 0.2 of LFE; in the 4 to 2 mix, 0.22 of BR in FL
            // becomes 0.22 of BL in FR. An unpaired output has no second row, so its formula has
            // to name both sides itself.
            if (Mirror(out) != out) m[IndexOf(d, Mirror(out))][IndexOf(s, Mirror(word))] = coef;
            // Back to the default, or a later name without a number would take over this
            // coefficient.
            coef = 1.0f;
        }
    }
    return m;
}

// Three frames; frame f holds channel `in` at f + 1 and silence elsewhere.
TEST(AudioChannels, BasisVectorsOfEveryLayoutPair)
{
    constexpr int kFrames = 3;
    for (int s = 1; s <= 8; ++s) {
        for (int d = 1; d <= 8; ++d) {
            // Equal counts need no mix and have no entry in kMixes.
            if (s == d) continue;
            const auto m = ExpectedMatrix(s, d);
            for (int in = 0; in < s; ++in) {
                // The frames hold 1, 2 and 3, so frames that were swapped or repeated give wrong
                // levels. For 3 to 2 channels with LFE as input, the third frame must give 0.2 * 3
                // = 0.6 on both outputs.
                std::vector<float> frames(kFrames * s, 0.0f);
                for (int f = 0; f < kFrames; ++f) frames[f * s + in] = (float)(f + 1);
                std::vector<float> out =
                    FromBytes<float>(ConvertOnce(HUX_AUDIO_F32, s, 48000, HUX_AUDIO_F32, d, 48000, Bytes(frames)));
                // Stops before the loops below index the output if its length is wrong.
                ASSERT_EQ(out.size(), (size_t)(kFrames * d));
                for (int f = 0; f < kFrames; ++f)
                    for (int o = 0; o < d; ++o)
                        EXPECT_FLOAT_EQ(out[f * d + o], m[o][in] * (float)(f + 1))
                            << s << " -> " << d << ", input " << kLayouts[s - 1][in] << ", output "
                            << kLayouts[d - 1][o] << ", frame " << f;
            }
        }
    }
}

TEST(AudioChannels, StereoAndMonoVectorForms)
{
    // Five frames leave a remainder after blocks of two or four. The values and their halved sums
    // are exact in binary, so plain equality works: (2 + 4) / 2 = 3 and (-3 + 1) / 2 = -1.
    std::vector<float> stereo = {1.0f, -1.0f, 0.5f, 0.5f, 0.25f, 0.75f, 2.0f, 4.0f, -3.0f, 1.0f};
    EXPECT_EQ(FromBytes<float>(ConvertOnce(HUX_AUDIO_F32, 2, 8000, HUX_AUDIO_F32, 1, 8000, Bytes(stereo))),
              (std::vector<float>{0.0f, 0.5f, 0.5f, 3.0f, -1.0f}));
    std::vector<float> mono = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    // The output is twice as long as the input and ends up in the same buffer, so samples must not
    // be overwritten before they have been read.
    EXPECT_EQ(FromBytes<float>(ConvertOnce(HUX_AUDIO_F32, 1, 8000, HUX_AUDIO_F32, 2, 8000, Bytes(mono))),
              (std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

TEST(AudioChannels, PartialFrameIsLeftAndLengthFollowsTheFormula)
{
    // One and a half stereo frames become 6 bytes: one mono sample and half
    // of a sample's bytes that were never converted.
    std::vector<float> stereo = {0.5f, 0.25f, 9.0f};
    HUX_AudioCVT cvt;
    ASSERT_EQ(HUX_BuildAudioCVT(&cvt, HUX_AUDIO_F32, 6, 8000, HUX_AUDIO_F32, 2, 8000), 1);
    // FL of the single whole frame is 1 and the other channels are silent. The extra 7 is large
    // enough to show if it leaked into the mix.
    std::vector<float> frame = {1.0f, 0, 0, 0, 0, 0, 7.0f};
    AlignedBuffer buf(64, 0);
    std::memcpy(buf.data(), frame.data(), 28);
    cvt.buf = buf.data();
    cvt.len = 28;  // one 5.1 frame and one float more
    ASSERT_EQ(HUX_ConvertAudio(&cvt), 0);
    // The division comes first: 28 / 6 is 4, times 2 is 8 bytes, just one stereo frame.
    // Multiplying first would give 9.
    EXPECT_EQ(cvt.len_cvt, 28 / 6 * 2);
    EXPECT_FLOAT_EQ(buf.Get<float>(0), 0.29454544f);
    // FL has no share in the right-hand output of this mix, so the sample must be zero.
    EXPECT_FLOAT_EQ(buf.Get<float>(1), 0.0f);

    std::vector<uint8_t> out = ConvertOnce(HUX_AUDIO_F32, 2, 8000, HUX_AUDIO_F32, 1, 8000, Bytes(stereo));
    // 12 bytes halve to 6, although the one whole stereo frame makes only 4 bytes of mono.
    ASSERT_EQ(out.size(), 6u);
    // FromBytes drops the 2 trailing bytes, which leaves one sample, (0.5 + 0.25) / 2 = 0.375; the
    // unpaired 9 plays no part in it.
    EXPECT_EQ(FromBytes<float>(out)[0], 0.375f);
}

}  // namespace
