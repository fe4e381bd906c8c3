/*
 * Checks the text the capture progress display prints, and that a bar made with its second
 * argument false writes nothing. FormatShowTime turns milliseconds into minutes and seconds with a
 * chosen count of decimals. FormatProgress builds one status line from frame, time and real-time
 * figures for a given terminal width. FormatSummary gives the closing line, and ProgressBar writes
 * to a FILE.
 */
#include "capture/ProgressBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace capture;

TEST(ProgressBar, ShowTimes) {
    EXPECT_EQ(FormatShowTime(0, 1), "0:00.0");
    EXPECT_EQ(FormatShowTime(79930, 3), "1:19.930");
    EXPECT_EQ(FormatShowTime(159000, 0), "2:39");
    // 3723450 ms is 1 h, 2 min and 3.45 s. The hour field appears here, while the shorter times
    // above have none.
    EXPECT_EQ(FormatShowTime(3723450, 2), "1:02:03.45");
}

TEST(ProgressBar, LineHasPercentageTimeSpeedAndTimeLeft) {
    // Half the show in 40 s of real time: 40 s left.
    const ProgressFigures figures{4770, 79500, 159000, 40.0};
    const std::string line = FormatProgress(figures, 100);
    // Worked figures: 79500 of 159000 show ms is 50%, 4770 frames in 40 s is 119.25 fps, shown as
    // 119.2. Half the show took 40 s, so the other half is reckoned at 40 s more. The line stays
    // one under the given width.
    EXPECT_EQ(line, "[====================>                   ]  50%  1:19.5 / 2:39  119.2 fps  0:40 left");
    EXPECT_LE(static_cast<int>(line.size()), 99);
}

TEST(ProgressBar, PastTheExpectedLengthHoldsAt99) {
    // The show has run past its expected length (170000 > 159000 ms), so the percentage is held at
    // 99 and the time left is unknown.
    const ProgressFigures figures{10000, 170000, 159000, 100.0};
    const std::string line = FormatProgress(figures, 100);
    EXPECT_NE(line.find(" 99%"), std::string::npos) << line;
    EXPECT_NE(line.find("--:-- left"), std::string::npos) << line;
}

TEST(ProgressBar, NarrowTerminalDropsTheBar) {
    const ProgressFigures figures{10, 1000, 159000, 1.0};
    // At width 40 there is no room for the bracketed bar, so the line starts with the padded
    // percentage.
    const std::string line = FormatProgress(figures, 40);
    EXPECT_EQ(line.front(), ' ');
    EXPECT_LE(static_cast<int>(line.size()), 39);
}

TEST(ProgressBar, Summary) {
    SummaryFigures figures;
    figures.Out = "show.mp4";
    figures.Frames = 9540;
    figures.ShowMs = 159000;
    figures.Width = 1024;
    figures.Height = 768;
    figures.Fps = 60;
    figures.Bytes = 123456789;
    figures.Seconds = 318.0;
    // Worked figures: 9540 frames in 318 s is 30.0 fps, and 159 s of show in 318 s is 0.50x.
    // 123456789 bytes is 123.5 MB in decimal megabytes.
    EXPECT_EQ(FormatSummary(figures), "show.mp4: 9540 frames, 2:39.00 at 60 fps, 1024x768, 123.5 MB; 30.0 "
                                      "frames per second, 0.50x real time");
}

TEST(ProgressBar, DisabledWritesNothing) {
    struct Closer {
        void operator()(std::FILE* File) const { std::fclose(File); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::tmpfile());
    ASSERT_TRUE(file);
    ProgressBar bar(file.get(), false, 1000);
    bar.Update(1, 100);
    bar.Finish("summary");
    // Both bars share one temporary file, so the second check counts only what the shown bar wrote
    // after position 0.
    EXPECT_EQ(std::ftell(file.get()), 0);

    ProgressBar shown(file.get(), true, 1000);
    shown.Update(1, 100);
    shown.Finish("summary");
    EXPECT_GT(std::ftell(file.get()), 0);
}
