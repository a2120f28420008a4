// Hand-written text settings files and the fixture of the text settings tests: source 0 made
// at 640 x 480, its scene cleared, the plain behaviour edition "BC".
#pragma once

#include "fake_frame_steps.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/model/eventlists.h"
#include "vantor3/processing/source.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"
#include "vantor3/settings/clearscene.h"
#include "vantor3/settings/loadtext.h"
#include "vantor3/settings/settingstextreader.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>


inline const char* kHeader = "//Kortana Application Settings\n"
                      "//Q 1000 Version\n"
                      "40\t//Version\n"
                      "1\t//Num sources\n"
                      "25\t//Camera framerate\n"
                      "0\t//File play speed\n"
                      "1\t//Tracking mode\n"
                      "0\t//Independent 3D\n";

// Holds values the reader has to convert or correct, such as operation 7, a black outline, an
// angle tolerance of 0 and thresholds in degrees and seconds. The view info comes first because it
// selects the source for the blocks after it. A shape's first line names its owner: 0 is the
// arena, 1 the first zone. A scan test searches for the zone name line by its text.
inline const char* kScene = "//Q 1101 View info\n"
                     "0\t//View num\n0\t//Src type\n0\t//Camera framerate\n1\t//Num arenas\n0.25\t//Arena transpar\n"
                     "0\t//Num zone sequences\n1\t//Num tracking events\n"
                     "//Q 1022 Arena\n"
                     "0\t//Arena index\nMy arena\t//Arena name\n1\t//Arena outline\n0\t//Arena fill\n"
                     "0 0 0\t//Arena outline color\n10 20 30\t//Arena fill color\n0\t//Arena grouped\n"
                     "1\t//Num shapes in arena\n1\t//Num zones in arena\n"
                     "//Q 1025 Circle shape\n0\t//for arena\n7\t//Operation\n320\t240\t200\t200\t0\t//shape\n"
                     "//Q 1076 Zone\n"
                     "0\t//Zone index\nCorner\t//Zone name\n1\t//outline\n1\t//fill\n0 0 1\t//outline color\n"
                     "5 6 7\t//fill color\n0\t//grouped\n0\t//hidden\n1200\t//threshold\n1\t//Num shapes in zone\n"
                     "//Q 1027 Rect shape\n1\t//for zone\n3\t//Operation\n100\t100\t50\t40\t0\t//shape\n"
                     "//Q 1030 Zone sequence\n2\t//num\n0\t//index\nSeq\t//name\n1\t//outline\n0\t//fill\n"
                     "1 2 3\t//oc\n4 5 6\t//fc\n0\t//zone\n0\t//zone\n"
                     "//Q 1054 Tracking event\n"
                     "4\t//index\nEnter\t//name\n1 2 3\t//color\n1\t//animation\n3\t//target\n90\t//angle threshold\n"
                     "0\t//angle tolerance\n2.5\t//time threshold\n1\t//condition\n1\t//avcg\n2\t//led\n-1\t//marker\n"
                     "0 1\t//v led\n0 1\t//v mrk\n0 1\t//led con\n0 1\t//mrk con\n"
                     "-1\t//bit number\n2\t//signal type\n0.5\t//pulse duration\n"
                     "//Q 1098 Event combination\n"
                     "0\t//index\nBoth\t//name\n255 0 0\t//color\n1\t//animation\n1\t//operation\n"
                     "0\t//Ev1 N\n0\t//Ev1 View N\n0\t//Ev1 Type\n0\t//Ev2 N\n0\t//Ev2 View N\n0\t//Ev2 Type\n"
                     "3\t//bit\n0\t//signal\n1.5\t//pulse\n"
                     "//Q 1039 Frame size\n320\t//Frame W\n240\t//Frame H\n";

// Puts "\r" before each "\n", so "a\n" becomes "a\r\n". The input must have plain line ends, as an
// existing "\r" would be doubled.
inline std::string WithCrLf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A new fixture object is made for each test, so reader flags and recorded prompts do not carry
// over; the sources and drawing settings are global and need the work in SetUp and TearDown.
class TextSettingsTest : public ::testing::Test {
protected:
    // The order matters: sources of an earlier test go first, then source 0 gets its processor,
    // and only then can its scene be cleared.
    void SetUp() override
    {
        DestroyAllSources();
        // The sources' edition is process-wide and other tests change it; the golden texts are
        // those of the three-wavelength photometry edition.
        SetSourceEdition(*CVantorEdition::Parse("BCL"));
        CreateSource(0)->CreateProcessor(nullptr, nullptr, 640, 480, 0);
        ClearScene(1);
        // The drawing settings of the views are process-wide: every test starts from defaults.
        for (int v = 0; v < kVisualizViewCount; ++v) {
            g_VisualizStruct[v].SetDefaults();
            g_VisualizPhotoStruct[v].SetDefaults();
        }
        // A second edition, separate from the process-wide one above: this one goes with the load
        // options and decides which blocks a load applies. Tests change it after SetUp.
        options.edition = *CVantorEdition::Parse("BC");
        options.prompts = &prompts;
        options.steps = &steps;
    }
    void TearDown() override { DestroyAllSources(); }
    // Binary mode keeps "\n" and "\r\n" as given. The unnamed stream is closed at the end of its
    // statement, so the file is complete before the path is returned. Each call overwrites the
    // same file.
    std::string Write(const std::string& text)
    {
        const std::string path = (dir.path() / "settings.txt").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Looks source 0 up on every call, so no pointer outlives a source that was destroyed.
    QVX_SourceProcessor* P() { return GetSourceProcessor(0); }

    norv::test::TempDir dir;
    RecordingPrompts prompts;
    FakeLoadSteps steps;
    TextSettingsLoadOptions options;
    SettingsTextReader reader;
    std::string current;
};

