// The video section's sound: the recording's over the range, the alternative file, white
// noise, and the white-noise patch of a short sound.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

#include "ConvertTestMedia.h"
#include "Dewarp360.h"
#include "FFMpegUtil.h"
#include "SectionFixtures.h"
#include "SectionTest.h"
#include "V360DispatchThread.h"
#include "V360VideoSectionBuilder.h"
#include "VideoSimple360Generator.h"

using namespace SectionFixtures;
using namespace SectionTest;

TEST_F(Sections, ShortSoundIsPatchedWithWhiteNoise) {
    const QString dir = folder("sound");
    std::unique_ptr<V360DispatchThread> owner = ownerIn(dir);
    const QString silentAlternative = solidClip(dir + "/alt.mp4", 64, 64, Qt::gray, 0.2, 1.0);
    // Every source sound here is silent: the white noise shows where it was used.
    const struct {
        const char* name;
        double seconds;
        double soundSeconds;
        QString alternative;
        double silentUntil;
    } cases[] = {{"one second short", 1.5, 0.5, "", 0.5},
                 {"no sound", 1.0, 0, "", 0},
                 {"no sound, an alternative", 1.0, 0, silentAlternative, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip =
            solidClip(QString("%1/%2-%3.mp4").arg(dir).arg(c.seconds).arg(c.soundSeconds), 64, 64,
                      Qt::gray, c.seconds, c.soundSeconds);
        V360VideoSectionBuilder section(kW, kH, clip, "", 0, 0, 0, -1, "", "", nullptr, nullptr,
                                        c.alternative, -1, -1, -1);
        section.owner = owner.get();
        ASSERT_EQ(0, section.prepare());
        ASSERT_EQ(section.totalFrames(), runFrames(section));
        section.releaseAllDecodeDewarpResource();
        const QString sound = dir + "/" + c.name + ".m4a";
        ASSERT_EQ(0, section.extractAudioToSectionLength(sound, 1.0));
        const double length = section.totalFrames() / 27.0;
        EXPECT_NEAR(length, FFMpegUtil::getAudioLength(sound), 0.05);
        const std::vector<short> samples = monoSamples(sound);
        if (c.silentUntil > 0) {
            EXPECT_LT(rms(samples, 0.1, c.silentUntil - 0.1), 5);
        }
        if (c.silentUntil < length) {
            EXPECT_GT(rms(samples, c.silentUntil + 0.1, length - 0.1), 100);
        }
    }
}

TEST_F(Sections, FailedPatchKeepsTheShortSound) {
    const QString dir = folder("failedpatch");
    const QString clip = solidClip(dir + "/short.mp4", 64, 64, Qt::gray, 1.5, 0.5);
    // Without an owner there is no white noise to patch with.
    V360VideoSectionBuilder section(kW, kH, clip, "", 0, 0, 0, -1, "", "", nullptr, nullptr, "", -1,
                                    -1, -1);
    ASSERT_EQ(0, section.prepare());
    ASSERT_EQ(section.totalFrames(), runFrames(section));
    const QString sound = dir + "/short.m4a";
    EXPECT_EQ(0, section.extractAudioToSectionLength(sound, 1.0));
    EXPECT_NEAR(0.5, FFMpegUtil::getAudioLength(sound), 0.05);
}

namespace {

// Sign changes a second over [from, to) seconds of 44100 Hz samples: twice the frequency of a
// tone, thousands for white noise.
double crossingsPerSecond(const std::vector<short>& samples, double from, double to) {
    const size_t first = static_cast<size_t>(from * 44100), last = static_cast<size_t>(to * 44100);
    int crossings = 0;
    for (size_t i = first + 1; i < last && i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings / (to - from);
}

}  // namespace

// In a job, a section whose sound is one second short is padded to its pictures' length, so
// the next section's sound starts with the next section's pictures: silence (the first
// recording), noise (the padding) up to 1.5 s, then the second recording's 440 Hz tone.
TEST(SectionSound, PaddingKeepsTheNextSectionsSoundWithItsPictures) {
    setCameraParameters(FRONT_DIRECTION_NORMAL, 210);
    const QString dir = folder("soundorder");
    const QString first = solidClip(dir + "/first.mp4", 64, 64, Qt::gray, 1.5, 0.5);
    const QString second = dir + "/second.mp4";
    bool made = false;
    ConvertTestMedia::run(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x64:r=27:d=1", "-f", "lavfi",
         "-i", "sine=f=440:r=44100:d=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
         second},
        &made);
    ASSERT_TRUE(made);
    const QString out = dir + "/out.mp4";
    auto* generator = new VideoSimple360Generator(out, kW, kH, 1000000, "", 1.0, -1, -1, -1, dir);
    for (const QString& clip : {first, second})
        generator->addV360SectionBuilder(new V360VideoSectionBuilder(
            kW, kH, clip, "", 0, 0, 0, -1, "", "", nullptr, nullptr, "", -1, -1, -1));
    generator->closeVideoGeneration();
    ASSERT_EQ(ConvertTestMedia::runJob(generator), 0);
    delete generator;
    const std::vector<short> samples = monoSamples(out);
    EXPECT_GT(samples.size() / 44100.0, 2.4);
    EXPECT_LT(rms(samples, 0.1, 0.4), 5);
    EXPECT_GT(rms(samples, 0.6, 1.4), 100);
    EXPECT_GT(crossingsPerSecond(samples, 0.6, 1.4), 5000);
    EXPECT_GT(rms(samples, 1.6, 2.4), 100);
    EXPECT_NEAR(crossingsPerSecond(samples, 1.6, 2.4), 880, 100);
}
